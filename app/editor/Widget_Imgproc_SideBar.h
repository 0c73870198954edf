// The adjustment side panel of the main window: brightness, contrast, gamma and "Enhance Text" on a kept copy of the page.
#pragma once

#include <QWidget>

#include <memory>

#include "editor/owned_image.h"

namespace Ui {
class Widget_Imgproc_SideBar;
}

// After every change the panel sends its copy of the page with the four
// settings; the main window does the pixel work and alone enables OK. OK and
// Cancel leave the controls at their defaults and report through finish.
// GUI thread only.
class Widget_Imgproc_SideBar : public QWidget {
  Q_OBJECT

 public:
  explicit Widget_Imgproc_SideBar(QWidget* parent = nullptr);
  ~Widget_Imgproc_SideBar() override;

  // Keeps a clone of the page (same type and origin) and returns the controls
  // to their defaults, sending each change.
  void setImage(KxImage image);
  void setOkButtonEnabled(bool enabled);

 signals:
  // image: the panel's copy of the page (owned by the panel), null before the first setImage.
  void applyToImage(KxImage image, int brightness, int contrast, double gamma, bool enhanceText);
  void finish(bool ok);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void on_spin_brightness_valueChanged(int value);
  void on_spin_contrast_valueChanged(int value);
  void on_dspin_gamma_valueChanged(double value);
  void on_slider_gamma_valueChanged(int value);
  void on_checkBox_enhanceText_toggled(bool checked);
  void on_pbtn_restoreDefault_clicked();
  void on_pbtn_ok_clicked();
  void on_pbtn_cancel_clicked();

 private:
  void notify();
  void resetControls();

  std::unique_ptr<Ui::Widget_Imgproc_SideBar> ui;
  bool m_notifyEnabled = true;
  OwnedImage m_keptImage;
};
