// The brightness, contrast and gamma controls of the adjustment dialog: each a slider coupled to a box.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class Widget_Imgproc_Base;
}

// The boxes hold the values and report each change once; the sliders follow
// them (the gamma slider at the gamma value x 100). GUI thread only.
class Widget_Imgproc_Base : public QWidget {
  Q_OBJECT

 public:
  explicit Widget_Imgproc_Base(QWidget* parent = nullptr);
  ~Widget_Imgproc_Base() override;

  void setBrightness(int value);
  void setContrast(int value);
  void setGamma(double value);
  // 0, 0 and 1.0; each control that changes reports.
  void restoreDefaults();

 signals:
  void brightness_change(int value);
  void contrast_change(int value);
  void gamma_change(double value);

 private slots:
  void on_spin_brightness_valueChanged(int value);
  void on_spin_contrast_valueChanged(int value);
  void on_slider_gamma_valueChanged(int position);
  void on_dspin_gamma_valueChanged(double value);

 private:
  std::unique_ptr<Ui::Widget_Imgproc_Base> ui;
};
