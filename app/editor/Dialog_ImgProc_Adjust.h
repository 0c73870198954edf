// The brightness, contrast and gamma dialog: before and after previews, "Apply to image" and what OK keeps.
#pragma once

#include <QDialog>

#include <memory>

#include "editor/owned_image.h"

class QAbstractButton;
class Widget_Imgproc_Base;

namespace Ui {
class Dialog_ImgProc_Adjust;
}

// Made with the page (kept as a copy), run modally. The previews work on a
// scaled copy of the page so a slider move answers at once; the page itself
// is adjusted only when the main window is to show it (applyToImage while
// "Apply to image" is checked) or asks for the result. Stores "[adjust]
// preview, applyImg" when accepted. GUI thread only.
class Dialog_ImgProc_Adjust : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog_ImgProc_Adjust(KxImage page, QWidget* parent = nullptr);
  ~Dialog_ImgProc_Adjust() override;

  // The adjusted page, owned by the dialog; null when it cannot be made.
  KxImage getAfterImage();
  // The page as it was given, owned by the dialog.
  KxImage getBeforeImage() const { return m_page.get(); }

  // The preview copy's longer side.
  static constexpr int kPreviewSide = 1024;

 signals:
  // The image the main window is to show as the page now; owned by the
  // dialog and valid while it lives.
  void applyToImage(KxImage image);

 private slots:
  // Connected to the panel's signals in the constructor.
  void on_brightness_change(int value);
  void on_contrast_change(int value);
  void on_gamma_change(double value);
  void on_cbtn_preview_toggled(bool checked);
  void on_cbtn_applyImg_toggled(bool checked);
  void on_buttonBox_clicked(QAbstractButton* button);
  void on_buttonBox_accepted();

 private:
  void updatePreview();

  std::unique_ptr<Ui::Dialog_ImgProc_Adjust> ui;
  Widget_Imgproc_Base* m_panel;
  int m_brightness = 0;
  int m_contrast = 0;
  double m_gamma = 1.0;
  OwnedImage m_page;
  OwnedImage m_preview;
  // The page with the settings it was made with; remade when they change.
  OwnedImage m_after;
  int m_afterBrightness = 0, m_afterContrast = 0;
  double m_afterGamma = 1.0;
};
