// The custom scan area tool: the paper, its resolution and the unit box
// above the area canvas, and four edits for the rectangle's start, width
// and height; hands back the rectangle in millimetres and the unit.
//
// Threads: GUI thread only; made for one modal run by the settings dialog.
#pragma once

#include <QDialog>
#include <QRectF>
#include <QString>

#include <memory>

namespace Ui {
class CutPaperTool;
}
class cutDialog;

class CutPaperTool : public QDialog {
  Q_OBJECT

 public:
  CutPaperTool(int dpi, const QString& paperName, int canvasWidth, int unitIndex, QWidget* parent = nullptr);
  ~CutPaperTool() override;

  // Millimetres: x, y, width, height.
  void setCutRect(const QRectF& mm);
  QRectF cutRect() const;
  int unitIndex() const;

  cutDialog* canvas() const;

 private slots:
  void cutRectXSlot(double v);
  void cutRectYSlot(double v);
  void cutRectWidthSlot(double v);
  void cutRectHeightSlot(double v);
  void lineEditEnableSlot(bool enabled);
  void on_startXEdt_textEdited(const QString& text);
  void on_startYEdt_textEdited(const QString& text);
  void on_rectWidth_textEdited(const QString& text);
  void on_rectHeight_textEdited(const QString& text);
  void on_comboBox_2_currentIndexChanged(int index);
  void on_buttonBox_accepted();
  void on_buttonBox_rejected();
  void on_pbtn_init_clicked();

 private:
  void updateSizeLabel();
  void resetSelection();
  // The typed number: tested as a double, applied as a whole number in
  // pixels (a fraction there applies 0).
  double applied(const QString& text) const;

  std::unique_ptr<Ui::CutPaperTool> ui_;
  int unitIndex_ = 0;
  int dpi_;
  QString paperName_;
};
