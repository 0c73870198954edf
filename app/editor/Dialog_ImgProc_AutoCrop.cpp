// The automatic crop dialog: its stored choices, Restore Defaults and the example chosen under the pointer.
#include "editor/Dialog_ImgProc_AutoCrop.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QPushButton>

#include "config/app_config.h"
#include "ui_Dialog_ImgProc_AutoCrop.h"

namespace {

// Loads stored choices into the controls, copies them to m_choice and back to the configuration on
// OK, and picks an example picture pair from the pointer's position. Mouse moves arrive either at
// the dialog itself or through the event filter on its child widgets; both paths convert to dialog
// coordinates and end in chooseExample. That method compares the position with the controls'
// rectangles and calls showExample, which records the pair on show in m_exampleShown so that it is
// not loaded again at every move.
const char* const kSection = "autoCrop";

// The index is the example number that chooseExample passes: 0 crop, 1 deskew, 2 frame filling in
// general, 3 convex, 4 concave, 5 automatic colour, 6 default colour. Reordering the rows means
// changing the numbers there too.
const struct {
  const char* before;
  const char* after;
} kExamples[] = {
    {"example_black_before.png", "example_crop_after.png"},
    {"example_deskew_before.png", "example_deskew_after.png"},
    {"example_black_before.png", "example_black_after.png"},
    {"example_fillblack_before.png", "example_fillblack_convex.png"},
    {"example_fillblack_before.png", "example_fillblack_concave.png"},
    {"example_fillcolor_before.png", "example_fillcolor_auto.png"},
    {"example_fillcolor_before.png", "example_fillcolor_default.png"},
};

QPixmap example(const char* name) {
  return QPixmap(QStringLiteral(":images/image_rsc/example/") + QLatin1String(name));
}

}  // namespace

Dialog_ImgProc_AutoCrop::Dialog_ImgProc_AutoCrop(QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::Dialog_ImgProc_AutoCrop>()),
      m_shapeGroup(new QButtonGroup(this)),
      m_colourGroup(new QButtonGroup(this)) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  setWindowTitle(tr("Image crop"));
  // Set before the stored value is loaded, so the spin box raises a smaller one: a stored 1 shows
  // as 2.
  ui->spin_noise->setMinimum(2);

  // Two exclusive groups keep the pairs independent. Without them, radio buttons under one parent
  // exclude one another, and picking a colour would uncheck the outline choice.
  m_shapeGroup->addButton(ui->rbtn_convex);
  m_shapeGroup->addButton(ui->rbtn_concave);
  m_colourGroup->addButton(ui->rbtn_autoColor);
  m_colourGroup->addButton(ui->rbtn_defaultColor);

  // A default-constructed choice supplies the fallback for settings that are not stored yet;
  // m_choice itself stays untouched until OK.
  const AutoCropChoice defaults;
  ui->cbtn_crop->setChecked(getConfigBool(kSection, "crop", defaults.crop));
  ui->cbtn_corrSkew->setChecked(getConfigBool(kSection, "deskew", defaults.deskew));
  ui->gbox_fillBlank->setChecked(getConfigBool(kSection, "fillBlank", defaults.fillBlank));
  (getConfigBool(kSection, "convex", defaults.convex) ? ui->rbtn_convex : ui->rbtn_concave)->setChecked(true);
  (getConfigBool(kSection, "autoColor", defaults.autoColor) ? ui->rbtn_autoColor : ui->rbtn_defaultColor)
      ->setChecked(true);
  ui->gbox_param->setChecked(getConfigBool(kSection, "useAdvancedParam", defaults.useAdvancedParam));
  ui->spin_threshold->setValue(getConfigInt(kSection, "threshold", defaults.threshold));
  ui->spin_noise->setValue(getConfigInt(kSection, "noise", defaults.noise));
  ui->spin_indent->setValue(getConfigInt(kSection, "indent", defaults.indent));

  for (QLabel* label : {ui->lab_imgBefore, ui->lab_arrow, ui->lab_imgAfter}) label->setPixmap(QPixmap());
  ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("ok"));
  ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("cancel"));
  ui->buttonBox->button(QDialogButtonBox::RestoreDefaults)->setText(tr("restore default"));
  // Qt drops a move without buttons at a control that does not track the
  // mouse, and a disabled radio button swallows it; the dialog watches its
  // controls' moves itself, so the pointer over any option picks its example.
  setMouseTracking(true);
  // The search is recursive and finds only widgets that exist by now, so it has to come after
  // setupUi. A control added later would need the same two calls.
  for (QWidget* control : findChildren<QWidget*>()) {
    control->setMouseTracking(true);
    control->installEventFilter(this);
  }
}

Dialog_ImgProc_AutoCrop::~Dialog_ImgProc_AutoCrop() = default;

void Dialog_ImgProc_AutoCrop::on_buttonBox_accepted() {
  m_choice.crop = ui->cbtn_crop->isChecked();
  m_choice.deskew = ui->cbtn_corrSkew->isChecked();
  m_choice.fillBlank = ui->gbox_fillBlank->isChecked();
  m_choice.convex = ui->rbtn_convex->isChecked();
  m_choice.autoColor = ui->rbtn_autoColor->isChecked();
  m_choice.useAdvancedParam = ui->gbox_param->isChecked();
  m_choice.threshold = ui->spin_threshold->value();
  m_choice.noise = ui->spin_noise->value();
  m_choice.indent = ui->spin_indent->value();
  setConfigBool(kSection, "crop", m_choice.crop);
  setConfigBool(kSection, "deskew", m_choice.deskew);
  setConfigBool(kSection, "fillBlank", m_choice.fillBlank);
  setConfigBool(kSection, "convex", m_choice.convex);
  setConfigBool(kSection, "autoColor", m_choice.autoColor);
  setConfigBool(kSection, "useAdvancedParam", m_choice.useAdvancedParam);
  setConfigInt(kSection, "threshold", m_choice.threshold);
  setConfigInt(kSection, "noise", m_choice.noise);
  setConfigInt(kSection, "indent", m_choice.indent);
}

// Resets only the controls; m_choice and the stored settings keep their values until OK.
void Dialog_ImgProc_AutoCrop::on_buttonBox_clicked(QAbstractButton* button) {
  if (ui->buttonBox->buttonRole(button) != QDialogButtonBox::ResetRole) return;
  const AutoCropChoice defaults;
  ui->cbtn_crop->setChecked(defaults.crop);
  ui->cbtn_corrSkew->setChecked(defaults.deskew);
  ui->gbox_fillBlank->setChecked(defaults.fillBlank);
  ui->rbtn_convex->setChecked(true);
  ui->rbtn_autoColor->setChecked(true);
  ui->gbox_param->setChecked(defaults.useAdvancedParam);
  ui->spin_threshold->setValue(defaults.threshold);
  ui->spin_noise->setValue(defaults.noise);
  ui->spin_indent->setValue(defaults.indent);
}

// Tests geometry alone, so a disabled control counts as well. A control at (20, 30) sized 100 by
// 20 covers x 20 to 119 and y 30 to 49 in the dialog.
bool Dialog_ImgProc_AutoCrop::over(const QWidget* control, QPoint p) const {
  return QRect(control->mapTo(this, QPoint(0, 0)), control->size()).contains(p);
}

void Dialog_ImgProc_AutoCrop::mouseMoveEvent(QMouseEvent* event) {
  chooseExample(event->pos());
  QDialog::mouseMoveEvent(event);
}

bool Dialog_ImgProc_AutoCrop::eventFilter(QObject* watched, QEvent* event) {
  // The event type is tested first because the cast to QMouseEvent is valid only for mouse events.
  // The position is relative to the watched widget and must be mapped before it can be compared
  // with other controls.
  if (event->type() == QEvent::MouseMove && watched->isWidgetType())
    chooseExample(static_cast<QWidget*>(watched)->mapTo(this, static_cast<QMouseEvent*>(event)->pos()));
  return QDialog::eventFilter(watched, event);
}

// Outside the listed options nothing changes, so the last example stays on show. The tests against
// shown skip reloading a pair that is already displayed.
void Dialog_ImgProc_AutoCrop::chooseExample(QPoint p) {
  const int shown = m_exampleShown;
  if (over(ui->cbtn_crop, p) && shown != 0) {
    showExample(0);
  } else if (over(ui->cbtn_corrSkew, p) && shown != 1) {
    showExample(1);
  } else if (over(ui->gbox_fillBlank, p)) {
    // With filling switched off, its sub-options have no effect, so the whole box shows the
    // general example 2.
    if (!ui->gbox_fillBlank->isChecked()) {
      if (shown != 2) showExample(2);
    } else if (over(ui->rbtn_convex, p) && shown != 3) {
      showExample(3);
    } else if (over(ui->rbtn_concave, p) && shown != 4) {
      showExample(4);
    } else if (over(ui->rbtn_autoColor, p) && shown != 5) {
      showExample(5);
    } else if (over(ui->rbtn_defaultColor, p) && shown != 6) {
      showExample(6);
    } else if (shown < 2) {
      // Reached between the sub-options, or on one whose example is already up. Coming from -1, 0
      // or 1 it shows the general pair, while 2 to 6 stay: moving from the convex button to the
      // empty part of the box keeps 3.
      showExample(2);
    }
  }
}

// The number indexes kExamples unchecked and must be 0 to 6.
void Dialog_ImgProc_AutoCrop::showExample(int number) {
  // The arrow is the same for all pairs, so it is loaded just once, while m_exampleShown is still
  // -1.
  if (m_exampleShown == -1) ui->lab_arrow->setPixmap(example("example_arrow.png"));
  ui->lab_imgBefore->setPixmap(example(kExamples[number].before));
  ui->lab_imgAfter->setPixmap(example(kExamples[number].after));
  m_exampleShown = number;
}
