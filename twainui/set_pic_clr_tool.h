// The tone-curve tool: the preset and channel boxes, the picked point's
// levels, and the exchange of curves and tables with the settings dialog
// (which keeps them in the custom tone record).
//
// Threads: GUI thread only; made for one modal run by the settings dialog.
#pragma once

#include <QDialog>
#include <QList>
#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Ui {
class setPicClrTool;
}
class Widget;

class setPicClrTool : public QDialog {
  Q_OBJECT

 public:
  explicit setPicClrTool(bool grayMode, QWidget* parent = nullptr);
  ~setPicClrTool() override;

  void setGrayCurve(const QList<QPoint>& points);
  // RGB, red, green, blue.
  void setColourCurves(const QList<QList<QPoint>>& curves);
  void setCurveIndexes(int preset, int channel);
  QList<QPoint> grayCurve() const;
  QList<QList<QPoint>> colourCurves() const;
  // Throw std::length_error on any length but 256 (1024: RGB, red, green,
  // blue).
  void copyGrayTable(uint8_t* dst, size_t length) const;
  void copyColourTables(uint8_t* dst, size_t length) const;
  // [preset box index, channel box index]
  QList<int> curveIndexes() const;

  Widget* canvas() const;

 private slots:
  void mouseCoordSlot(QPoint levels);
  void lineEditEnable(bool enabled);
  void lineChangeSlot();
  void on_colorSetCmb_currentIndexChanged(int index);
  void on_comboBox_currentIndexChanged(int index);
  void on_inputEdt_textChanged(const QString& text);
  void on_outputEdt_textChanged(const QString& text);
  void on_pushButton_clicked();
  void on_buttonBox_accepted();
  void on_buttonBox_rejected();

 private:
  std::unique_ptr<Ui::setPicClrTool> ui_;
  bool grayMode_;
};
