// The save parameters dialog: which rows a format shows, the slider's coupling and the stored values.
#include "dialogs/Dialog_WriteSettings.h"

#include <QComboBox>

#include "config/app_config.h"
#include "ui_Dialog_WriteSettings.h"

namespace {

// Edits the stored JPEG and TIFF parameters, with the format index deciding which controls are
// visible. The constructor loads all four values, hidden ones included, because OK writes all four
// back. In between, the slots keep the slider and spin box equal and enable the TIFF quality for
// JPEG compression only.
constexpr int kJpg = 0, kTif = 6, kPdf = 7, kOfd = 8;
constexpr int kTiffJpeg = 2;  // "tiffCompClr": JPEG inside the TIFF file

// A stored index the list does not hold would leave the list empty and be
// stored back as -1; the default stands in for it.
void setIndex(QComboBox* list, int stored, int fallback) {
  list->setCurrentIndex(stored >= 0 && stored < list->count() ? stored : fallback);
}

}  // namespace

Dialog_WriteSettings::Dialog_WriteSettings(int format, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_WriteSettings>()) {
  ui->setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  const bool tiff = format == kTif;
  // The casts give the list a single element type; labels, combo boxes and spin boxes would not
  // deduce to one.
  for (QWidget* w : {static_cast<QWidget*>(ui->lab_tif_bw), static_cast<QWidget*>(ui->cbox_tif_bw),
                     static_cast<QWidget*>(ui->lab_tif_color),
                     static_cast<QWidget*>(ui->cbox_tif_color),
                     static_cast<QWidget*>(ui->lab_spin_tif_jpgQuality),
                     static_cast<QWidget*>(ui->spin_tif_quality)})
    w->setVisible(tiff);
  // PDF and OFD share the JPEG quality row with JPG. A format in neither group, such as 2, shows
  // no rows.
  const bool jpeg = format == kJpg || format == kPdf || format == kOfd;
  for (QWidget* w :
       {static_cast<QWidget*>(ui->lab_slider_jpg_low), static_cast<QWidget*>(ui->lab_slider_jpg_high),
        static_cast<QWidget*>(ui->slider_jpg_quality), static_cast<QWidget*>(ui->lab_spin_jpgQuality),
        static_cast<QWidget*>(ui->spin_jpg_quality)})
    w->setVisible(jpeg);

  ui->spin_jpg_quality->setValue(getConfigInt("saveParam", "jpegQuality", 80));
  // Taken from the spin box and not from the configuration, so the slider gets the value after the
  // box has clamped it. Set explicitly because the box emits no valueChanged when the loaded value
  // equals the one it had.
  ui->slider_jpg_quality->setValue(ui->spin_jpg_quality->value());
  setIndex(ui->cbox_tif_bw, getConfigInt("saveParam", "tiffCompBW", 1), 1);
  setIndex(ui->cbox_tif_color, getConfigInt("saveParam", "tiffCompClr", 1), 1);
  ui->spin_tif_quality->setValue(getConfigInt("saveParam", "tiffQuality", 80));
  // Also set by hand: currentIndexChanged is not emitted when the loaded index is the one already
  // selected.
  ui->spin_tif_quality->setEnabled(ui->cbox_tif_color->currentIndex() == kTiffJpeg);
}

Dialog_WriteSettings::~Dialog_WriteSettings() = default;

void Dialog_WriteSettings::on_cbox_tif_color_currentIndexChanged(int index) {
  ui->spin_tif_quality->setEnabled(index == kTiffJpeg);
}

void Dialog_WriteSettings::on_slider_jpg_quality_valueChanged(int value) {
  // This slot and the spin box's call each other, but setValue emits only on a change, so it ends:
  // moving the slider to 60 sets the box to 60, which sets the slider to 60 again without a
  // signal.
  ui->spin_jpg_quality->setValue(value);
}

void Dialog_WriteSettings::on_spin_jpg_quality_valueChanged(int value) {
  ui->slider_jpg_quality->setValue(value);
}

void Dialog_WriteSettings::on_buttonBox_accepted() {
  setConfigInt("saveParam", "jpegQuality", ui->spin_jpg_quality->value());
  setConfigInt("saveParam", "tiffCompBW", ui->cbox_tif_bw->currentIndex());
  setConfigInt("saveParam", "tiffCompClr", ui->cbox_tif_color->currentIndex());
  setConfigInt("saveParam", "tiffQuality", ui->spin_tif_quality->value());
}
