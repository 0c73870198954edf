// The adjustment dialog: settings from the panel, previews on a scaled copy, the page adjusted when it is shown or taken.
#include "editor/Dialog_ImgProc_Adjust.h"

#include <QPushButton>

#include "config/app_config.h"
#include "editor/Widget_Imgproc_Base.h"
#include "editor/page_adjust.h"
#include "ui_Dialog_ImgProc_Adjust.h"

// Keeps three settings that the panel's signals change, and turns each change into a new picture
// through updatePreview. That method adjusts the small copy for the after view and, while the
// apply box is checked, also emits the full-size result from getAfterImage. The full-size result
// is cached with the settings that made it. Both adjustments start from unadjusted images,
// m_preview and m_page, so successive slider moves do not add up.
Dialog_ImgProc_Adjust::Dialog_ImgProc_Adjust(KxImage page, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_ImgProc_Adjust>()), m_page(cloneImage(page)) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  m_panel = new Widget_Imgproc_Base(this);
  ui->verticalLayout->insertWidget(2, m_panel);
  connect(m_panel, &Widget_Imgproc_Base::brightness_change, this,
          &Dialog_ImgProc_Adjust::on_brightness_change);
  connect(m_panel, &Widget_Imgproc_Base::contrast_change, this,
          &Dialog_ImgProc_Adjust::on_contrast_change);
  connect(m_panel, &Widget_Imgproc_Base::gamma_change, this, &Dialog_ImgProc_Adjust::on_gamma_change);

  if (m_page) m_preview = previewCopy(m_page.get(), kPreviewSide);
  if (m_preview) {
    ui->view_before->setImage(m_preview.get());
    ui->view_after->setImage(m_preview.get());
  }
  m_panel->restoreDefaults();

  ui->cbtn_preview->setChecked(getConfigBool("adjust", "preview", false));
  // A check box emits toggled only when its state changes, so the slot is called directly to lay
  // out the views even when the stored value equals the box's present state.
  on_cbtn_preview_toggled(ui->cbtn_preview->isChecked());
  ui->cbtn_applyImg->setChecked(getConfigBool("adjust", "applyImg", false));

  ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("ok"));
  ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("cancel"));
  ui->buttonBox->button(QDialogButtonBox::RestoreDefaults)->setText(tr("restore default"));
}

Dialog_ImgProc_Adjust::~Dialog_ImgProc_Adjust() = default;

KxImage Dialog_ImgProc_Adjust::getAfterImage() {
  if (!m_page) return nullptr;
  // Comparing gamma exactly is enough here, since m_afterGamma is a plain copy of m_gamma. A null
  // m_after also leads here, so a failed attempt is repeated on the next call.
  if (!m_after || m_afterBrightness != m_brightness || m_afterContrast != m_contrast ||
      m_afterGamma != m_gamma) {
    m_after = adjustedCopy(m_page.get(), m_brightness, m_contrast, m_gamma);
    m_afterBrightness = m_brightness;
    m_afterContrast = m_contrast;
    m_afterGamma = m_gamma;
  }
  return m_after.get();
}

void Dialog_ImgProc_Adjust::on_brightness_change(int value) {
  m_brightness = value;
  updatePreview();
}

void Dialog_ImgProc_Adjust::on_contrast_change(int value) {
  m_contrast = value;
  updatePreview();
}

void Dialog_ImgProc_Adjust::on_gamma_change(double value) {
  m_gamma = value;
  updatePreview();
}

void Dialog_ImgProc_Adjust::updatePreview() {
  if (!m_preview) return;
  OwnedImage after = adjustedCopy(m_preview.get(), m_brightness, m_contrast, m_gamma);
  if (!after) return;
  ui->view_after->setImage(after.get());
  // The costly full-size adjustment runs only behind this check; otherwise a slider move touches
  // just the scaled copy.
  if (ui->cbtn_applyImg->isChecked()) emit applyToImage(getAfterImage());
}

void Dialog_ImgProc_Adjust::on_cbtn_preview_toggled(bool checked) {
  ui->verticalLayout->setStretch(1, checked ? 1 : 0);
  ui->gbox_before->setVisible(checked);
  ui->gbox_after->setVisible(checked);
}

void Dialog_ImgProc_Adjust::on_cbtn_applyImg_toggled(bool checked) {
  emit applyToImage(checked ? getAfterImage() : getBeforeImage());
}

void Dialog_ImgProc_Adjust::on_buttonBox_clicked(QAbstractButton* button) {
  // OK and Cancel come through this slot too, but have other roles and leave here.
  if (ui->buttonBox->buttonRole(button) != QDialogButtonBox::ResetRole) return;
  m_panel->restoreDefaults();
  // The fields are set directly, so the preview below uses the defaults whatever the panel
  // signalled.
  m_brightness = 0;
  m_contrast = 0;
  m_gamma = 1.0;
  updatePreview();
}

void Dialog_ImgProc_Adjust::on_buttonBox_accepted() {
  setConfigBool("adjust", "preview", ui->cbtn_preview->isChecked());
  setConfigBool("adjust", "applyImg", ui->cbtn_applyImg->isChecked());
}
