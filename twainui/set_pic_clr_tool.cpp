// The tone-curve tool: presets, channel choice, the level edits and the
// curves and tables handed to and from the settings dialog.
#include "set_pic_clr_tool.h"

#include <QIntValidator>
#include <QStandardItemModel>

#include <stdexcept>

#include "tone_canvas.h"
#include "ui_set_pic_clr_tool.h"

namespace {

// The values are the rows of the preset box: setCurveIndexes hands them to setCurrentIndex and
// on_comboBox_currentIndexChanged switches on the same row. Moving an item in the form means
// changing them here too.
enum preset { custom = 0, negative = 1, colour_negative = 2, darker = 3, brighter = 4 };

// The item is greyed out rather than removed, so the rows below it keep their indexes. This stops
// only the user: setCurrentIndex can still choose a disabled row.
void disable_item(QComboBox* box, int index) {
  if (auto* model = qobject_cast<QStandardItemModel*>(box->model()))
    if (QStandardItem* item = model->item(index)) item->setEnabled(false);
}

}  // namespace

setPicClrTool::setPicClrTool(bool grayMode, QWidget* parent)
    : QDialog(parent), ui_(new Ui::setPicClrTool), grayMode_(grayMode) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  setMouseTracking(true);
  // Both fields stay disabled until the canvas reports a checked drag point through
  // lineEditEnable. The validator limits what is typed, not what mouseCoordSlot puts in with
  // setText.
  for (QLineEdit* edit : {ui_->inputEdt, ui_->outputEdt}) {
    edit->setEnabled(false);
    edit->setValidator(new QIntValidator(0, 255, edit));
  }
  ui_->widget->setFocus();
  connect(ui_->widget, &Widget::mouseCoordSig, this, &setPicClrTool::mouseCoordSlot);
  connect(ui_->widget, &Widget::dragPointChecked, this, &setPicClrTool::lineEditEnable);
  connect(ui_->widget, &Widget::lineChangeSig, this, &setPicClrTool::lineChangeSlot);
  if (grayMode_) {
    disable_item(ui_->comboBox, colour_negative);
    for (int ch : {Widget::rgb, Widget::red, Widget::blue, Widget::green}) disable_item(ui_->colorSetCmb, ch);
    ui_->colorSetCmb->setCurrentIndex(Widget::gray);
  } else {
    disable_item(ui_->colorSetCmb, Widget::gray);
  }
}

// Defined here because the header only declares Ui::setPicClrTool, and unique_ptr needs the
// complete type to delete it.
setPicClrTool::~setPicClrTool() = default;

Widget* setPicClrTool::canvas() const { return ui_->widget; }

void setPicClrTool::setGrayCurve(const QList<QPoint>& points) { ui_->widget->setGrayPoints(points); }

void setPicClrTool::setColourCurves(const QList<QList<QPoint>>& curves) {
  // A list that is too short changes no curve at all, rather than some of the four.
  if (curves.size() < 4) return;
  ui_->widget->setRgbPoints(curves[0]);
  ui_->widget->setRedPoints(curves[1]);
  ui_->widget->setGreenPoints(curves[2]);
  ui_->widget->setBluePoints(curves[3]);
}

// A preset that differs from the current row runs on_comboBox_currentIndexChanged, which resets
// the curves and puts the preset's points. Stored curves therefore have to be set after this call.
void setPicClrTool::setCurveIndexes(int preset, int channel) {
  if (grayMode_) {
    // Gray scans have one curve: the colour-negative preset and a stored
    // channel do not apply.
    if (preset == custom || preset == negative || preset == darker || preset == brighter)
      ui_->comboBox->setCurrentIndex(preset);
    return;
  }
  if (preset >= 0 && preset <= brighter) ui_->comboBox->setCurrentIndex(preset);
  // Gray is refused here because its disabled row would still accept setCurrentIndex.
  if (channel == Widget::rgb || channel == Widget::red || channel == Widget::blue || channel == Widget::green)
    ui_->colorSetCmb->setCurrentIndex(channel);
}

QList<QPoint> setPicClrTool::grayCurve() const { return ui_->widget->grayPoints(); }

QList<QList<QPoint>> setPicClrTool::colourCurves() const {
  return {ui_->widget->rgbPoints(), ui_->widget->redPoints(), ui_->widget->greenPoints(), ui_->widget->bluePoints()};
}

void setPicClrTool::copyGrayTable(uint8_t* dst, size_t length) const {
  // The length is checked before the first write, so a throw leaves dst as it was.
  if (length != 256) throw std::length_error("length is not 256.");
  const QVector<int> table = ui_->widget->grayTable();
  for (int k = 0; k < 256; ++k) dst[k] = static_cast<uint8_t>(table[k] & 0xFF);
}

void setPicClrTool::copyColourTables(uint8_t* dst, size_t length) const {
  if (length != 1024) throw std::length_error("length is not 1024.");
  const QVector<int> tables[] = {ui_->widget->rgbTable(), ui_->widget->redTable(), ui_->widget->greenTable(),
                                 ui_->widget->blueTable()};
  // The four tables lie one after another, 256 bytes each: green is table 2, so its entry for
  // level 10 is at 2 * 256 + 10 = 522.
  for (int t = 0; t < 4; ++t)
    for (int k = 0; k < 256; ++k) dst[t * 256 + k] = static_cast<uint8_t>(tables[t][k] & 0xFF);
}

QList<int> setPicClrTool::curveIndexes() const {
  return {ui_->comboBox->currentIndex(), ui_->colorSetCmb->currentIndex()};
}

// x is the input level and y the output level. A text that changes here also emits textChanged, so
// the two textChanged slots pass the same level back to the canvas.
void setPicClrTool::mouseCoordSlot(QPoint levels) {
  ui_->inputEdt->setText(QString::number(levels.x()));
  ui_->outputEdt->setText(QString::number(levels.y()));
}

void setPicClrTool::lineEditEnable(bool enabled) {
  ui_->inputEdt->setEnabled(enabled);
  ui_->outputEdt->setEnabled(enabled);
}

void setPicClrTool::lineChangeSlot() { ui_->comboBox->setCurrentIndex(custom); }

void setPicClrTool::on_colorSetCmb_currentIndexChanged(int index) { ui_->widget->setChannel(index); }

// Each preset starts from reset curves, so nothing of the preset before it remains. The points are
// input and output levels, the two ends first and then the bend: darker maps input 130 to 101,
// brighter maps 103 to 125.
void setPicClrTool::on_comboBox_currentIndexChanged(int index) {
  Widget* w = ui_->widget;
  w->resetCurves();
  switch (index) {
    case negative:
      w->putRgbPoints({QPoint(0, 255), QPoint(255, 0)});
      break;
    case colour_negative:
      w->putRedPoints({QPoint(33, 255), QPoint(185, 0), QPoint(119, 127)});
      w->putGreenPoints({QPoint(28, 255), QPoint(132, 0), QPoint(77, 127)});
      w->putBluePoints({QPoint(25, 255), QPoint(108, 0), QPoint(60, 127)});
      break;
    case darker:
      w->putRgbPoints({QPoint(0, 0), QPoint(255, 255), QPoint(130, 101)});
      break;
    case brighter:
      w->putRgbPoints({QPoint(0, 0), QPoint(255, 255), QPoint(103, 125)});
      break;
    default:
      break;
  }
  w->setChannel(ui_->colorSetCmb->currentIndex());
}

// toInt gives 0 for an empty text, so clearing the field sets level 0.
void setPicClrTool::on_inputEdt_textChanged(const QString& text) { ui_->widget->setSelectedInput(text.toInt()); }

void setPicClrTool::on_outputEdt_textChanged(const QString& text) { ui_->widget->setSelectedOutput(text.toInt()); }

void setPicClrTool::on_pushButton_clicked() { ui_->widget->resetChannel(ui_->colorSetCmb->currentIndex()); }

void setPicClrTool::on_buttonBox_accepted() { accept(); }

// The window's close button goes to QDialog's own reject and not through this slot, so the curves
// are then left as edited. Whether to keep them must be decided by the result of the run, not by
// the curves.
void setPicClrTool::on_buttonBox_rejected() {
  ui_->widget->resetCurves();
  reject();
}
