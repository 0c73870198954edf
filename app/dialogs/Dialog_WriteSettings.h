// The dialog of the image-writing parameters shared by every way of saving: JPEG quality and TIFF compression.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Dialog_WriteSettings;
}

// Edits section "saveParam" of "config.ini": "jpegQuality", "tiffCompBW",
// "tiffCompClr" and "tiffQuality". Shows only the settings of the format it
// was opened for, and on OK stores all four. GUI thread only.
class Dialog_WriteSettings : public QDialog {
  Q_OBJECT

 public:
  // format: the index in the program's format lists (0 JPG, 6 TIF, 7 PDF, 8 OFD).
  explicit Dialog_WriteSettings(int format, QWidget* parent = nullptr);
  ~Dialog_WriteSettings() override;

 private slots:
  void on_cbox_tif_color_currentIndexChanged(int index);
  void on_slider_jpg_quality_valueChanged(int value);
  void on_spin_jpg_quality_valueChanged(int value);
  void on_buttonBox_accepted();

 private:
  std::unique_ptr<Ui::Dialog_WriteSettings> ui;
};
