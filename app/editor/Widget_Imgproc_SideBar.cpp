// The adjustment side panel: its controls, what each change sends, and OK, Cancel and Restore defaults.
#include "editor/Widget_Imgproc_SideBar.h"

#include <QPainter>

#include <cmath>

#include "editor/page_adjust.h"
#include "ui_Widget_Imgproc_SideBar.h"

// Couples each slider with its box and sends the kept page copy with all four settings when a
// control changes. setupUi connects the on_ slots by name; the brightness and contrast sliders
// have no such slot, so they are connected by hand. Setting a control to the value it already
// holds emits nothing, which ends each round trip between slider and box. Every send passes
// through notify, which is shut only while OK resets the controls.
Widget_Imgproc_SideBar::Widget_Imgproc_SideBar(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::Widget_Imgproc_SideBar>()) {
  ui->setupUi(this);
  ui->pbtn_ok->setEnabled(false);
  connect(ui->slider_brightness, &QSlider::valueChanged, ui->spin_brightness, &QSpinBox::setValue);
  connect(ui->slider_contrast, &QSlider::valueChanged, ui->spin_contrast, &QSpinBox::setValue);
}

Widget_Imgproc_SideBar::~Widget_Imgproc_SideBar() = default;

void Widget_Imgproc_SideBar::setImage(KxImage image) {
  // Replaced before the reset so that the changes it sends carry the new copy. The previous copy
  // is destroyed here, so an image pointer sent earlier must not be used afterwards.
  m_keptImage = cloneImage(image);
  m_notifyEnabled = true;
  resetControls();
}

void Widget_Imgproc_SideBar::setOkButtonEnabled(bool enabled) { ui->pbtn_ok->setEnabled(enabled); }

void Widget_Imgproc_SideBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
  painter.setPen(Qt::gray);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Widget_Imgproc_SideBar::notify() {
  if (!m_notifyEnabled) return;
  emit applyToImage(m_keptImage.get(), ui->spin_brightness->value(), ui->spin_contrast->value(),
                    ui->dspin_gamma->value(), ui->checkBox_enhanceText->isChecked());
}

void Widget_Imgproc_SideBar::resetControls() {
  ui->spin_brightness->setValue(0);
  ui->spin_contrast->setValue(0);
  ui->dspin_gamma->setValue(1.0);
  ui->checkBox_enhanceText->setChecked(false);
}

void Widget_Imgproc_SideBar::on_spin_brightness_valueChanged(int value) {
  ui->slider_brightness->setValue(value);
  notify();
}

void Widget_Imgproc_SideBar::on_spin_contrast_valueChanged(int value) {
  ui->slider_contrast->setValue(value);
  notify();
}

void Widget_Imgproc_SideBar::on_dspin_gamma_valueChanged(double value) {
  // Rounded, not truncated: 0.29 * 100 comes out just below 29, so a plain int() would give 28 and
  // the slider would then write 0.28 back into the box.
  ui->slider_gamma->setValue(int(std::lround(value * 100)));
  notify();
}

void Widget_Imgproc_SideBar::on_slider_gamma_valueChanged(int value) {
  // Setting the box to the value it holds would rewrite the text being typed.
  if (std::lround(ui->dspin_gamma->value() * 100) != value) ui->dspin_gamma->setValue(value / 100.0);
  notify();
}

void Widget_Imgproc_SideBar::on_checkBox_enhanceText_toggled(bool) { notify(); }

void Widget_Imgproc_SideBar::on_pbtn_restoreDefault_clicked() { resetControls(); }

void Widget_Imgproc_SideBar::on_pbtn_ok_clicked() {
  // Shut around the reset so that OK sends no defaults after the adjustment being accepted; Cancel
  // leaves it open, so its defaults go out before finish.
  m_notifyEnabled = false;
  resetControls();
  m_notifyEnabled = true;
  emit finish(true);
}

void Widget_Imgproc_SideBar::on_pbtn_cancel_clicked() {
  resetControls();
  emit finish(false);
}
