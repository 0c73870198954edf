// The custom scan area tool: the canvas's values in the edits, typed values
// and unit changes back to the canvas.
#include "cut_paper_tool.h"

#include <algorithm>

#include "cut_dialog.h"
#include "ui_cut_paper_tool.h"

// Keeps one rectangle in step between the canvas, the four edits and the unit box. Signals of the
// canvas rewrite the edits, and typed text goes to the canvas if it passes a limit test. The two
// directions form no loop, because QLineEdit emits textEdited for typing but not for setText. The
// canvas must have its unit, resolution and paper before the size label and the first selection
// are made from its paper size. The result is read back from the canvas, not from the edits.
CutPaperTool::CutPaperTool(int dpi, const QString& paperName, int canvasWidth, int unitIndex, QWidget* parent)
    : QDialog(parent), ui_(new Ui::CutPaperTool), dpi_(dpi), paperName_(paperName) {
  // This also connects the on_<object>_<signal> slots by name, so renaming a widget or a slot
  // breaks the link without a compile error.
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  cutDialog* c = ui_->widget;
  connect(c, &cutDialog::cutRectX, this, &CutPaperTool::cutRectXSlot);
  connect(c, &cutDialog::cutRectY, this, &CutPaperTool::cutRectYSlot);
  connect(c, &cutDialog::cutRectWidth, this, &CutPaperTool::cutRectWidthSlot);
  connect(c, &cutDialog::cutRectHeight, this, &CutPaperTool::cutRectHeightSlot);
  connect(c, &cutDialog::lineEditEnable, this, &CutPaperTool::lineEditEnableSlot);
  c->setUnit(0);
  ui_->dpiLab->setText(QString::number(dpi_));
  c->setDpi(dpi_);
  ui_->paperLab->setText(paperName_);
  c->setPaper(paperName_, canvasWidth);
  updateSizeLabel();
  // The unit list shows its longest unit whole (English ones are long).
  ui_->comboBox_2->setMinimumWidth(ui_->comboBox_2->sizeHint().width());
  // The canvas's width, or what the texts of the rows above it need.
  setFixedWidth(std::max(c->width() + 40, layout()->minimumSize().width()));
  resetSelection();
  // The slot runs only if this changes the box's index; otherwise the texts set by resetSelection
  // stay.
  ui_->comboBox_2->setCurrentIndex(unitIndex);
}

// Defined here because the header only declares Ui::CutPaperTool, and unique_ptr needs the full
// type to delete it.
CutPaperTool::~CutPaperTool() = default;

cutDialog* CutPaperTool::canvas() const { return ui_->widget; }

void CutPaperTool::setCutRect(const QRectF& mm) {
  ui_->widget->setRectMm(mm);
  ui_->startXEdt->setText(QString::number(mm.x(), 'g', 6));
  ui_->startYEdt->setText(QString::number(mm.y(), 'g', 6));
  ui_->rectWidth->setText(QString::number(mm.width(), 'g', 6));
  ui_->rectHeight->setText(QString::number(mm.height(), 'g', 6));
  updateSizeLabel();
  // Must come last: the texts above are in millimetres whatever the unit, and the canvas's signals
  // replace them with values in the current one.
  ui_->widget->emitRect();
}

QRectF CutPaperTool::cutRect() const { return ui_->widget->rectMm(); }

int CutPaperTool::unitIndex() const { return ui_->comboBox_2->currentIndex(); }

void CutPaperTool::cutRectXSlot(double v) { ui_->startXEdt->setText(QString::number(v, 'g', 6)); }
void CutPaperTool::cutRectYSlot(double v) { ui_->startYEdt->setText(QString::number(v, 'g', 6)); }
void CutPaperTool::cutRectWidthSlot(double v) { ui_->rectWidth->setText(QString::number(v, 'g', 6)); }
void CutPaperTool::cutRectHeightSlot(double v) { ui_->rectHeight->setText(QString::number(v, 'g', 6)); }

void CutPaperTool::lineEditEnableSlot(bool enabled) {
  for (QWidget* edit : {ui_->startXEdt, ui_->startYEdt, ui_->rectWidth, ui_->rectHeight}) edit->setEnabled(enabled);
}

// Both conversions give 0 for text that is no number, so an emptied edit applies 0.
double CutPaperTool::applied(const QString& text) const {
  return unitIndex_ == 2 ? text.toInt() : text.toDouble();
}

void CutPaperTool::on_startXEdt_textEdited(const QString& text) {
  // A start beyond the right edge is not applied; the canvas keeps its old value while the edit
  // keeps the typed text.
  if (text.toDouble() > ui_->widget->rightInUnit()) return;
  ui_->widget->setStartX(applied(text));
}

void CutPaperTool::on_startYEdt_textEdited(const QString& text) {
  if (text.toDouble() > ui_->widget->bottomInUnit()) return;
  ui_->widget->setStartY(applied(text));
}

void CutPaperTool::on_rectWidth_textEdited(const QString& text) {
  const cutDialog* c = ui_->widget;
  // The limit is the room right of the start: on 210 mm paper with a start of 50, a width of 150
  // is applied and 170 is not.
  if (text.toDouble() > c->paperSizeInUnit().width() - c->startInUnit().x()) return;
  ui_->widget->setRectWidth(applied(text));
}

void CutPaperTool::on_rectHeight_textEdited(const QString& text) {
  const cutDialog* c = ui_->widget;
  if (text.toDouble() > c->paperSizeInUnit().height() - c->startInUnit().y()) return;
  ui_->widget->setRectHeight(applied(text));
}

void CutPaperTool::on_comboBox_2_currentIndexChanged(int index) {
  static const char* const units[] = {"mm", "in", "px"};
  // An index of -1, which a box without a selection reports, keeps the old unit and never reaches
  // the array.
  if (index >= 0 && index <= 2) {
    for (QLabel* label : {ui_->xLabel, ui_->yLabel, ui_->wLabel, ui_->hLabel}) label->setText(units[index]);
    unitIndex_ = index;
    ui_->widget->setUnit(index);
  }
  updateSizeLabel();
  ui_->widget->emitRect();
}

void CutPaperTool::updateSizeLabel() {
  const QSizeF size = ui_->widget->paperSizeInUnit();
  auto shown = [this](double v) {
    // The small addition keeps a size just under a whole number from losing one: 209.9995 shows as
    // 210, while 209.5 shows as 209.
    return unitIndex_ == 1 ? QString::number(v, 'f', 2) : QString::number(static_cast<int>(v + 0.001));
  };
  ui_->sizeLabel->setText("(" + shown(size.width()) + " * " + shown(size.height()) + ")");
}

void CutPaperTool::resetSelection() {
  cutDialog* c = ui_->widget;
  const QSizeF size = c->paperSizeInUnit();
  // The start goes to 0 first, since the full width from any later start would run past the paper.
  c->setStartX(0);
  c->setStartY(0);
  c->setRectWidth(size.width());
  c->setRectHeight(size.height());
  ui_->startXEdt->setText("0");
  ui_->startYEdt->setText("0");
  ui_->rectWidth->setText(QString::number(static_cast<int>(size.width())));
  ui_->rectHeight->setText(QString::number(static_cast<int>(size.height())));
}

void CutPaperTool::on_pbtn_init_clicked() { resetSelection(); }

void CutPaperTool::on_buttonBox_accepted() { accept(); }

void CutPaperTool::on_buttonBox_rejected() { reject(); }
