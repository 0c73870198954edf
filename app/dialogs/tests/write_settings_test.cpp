// Tests of the save parameters dialog: the rows of each format, the coupling and what OK stores.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include "config/app_config.h"
#include "config_file.h"
#include "dialogs/Dialog_WriteSettings.h"
#include "modal_driver.h"
#include "screenshot.h"

namespace {

using apptest::clickButton;

// The form names of every widget whose visibility depends on the format or is compared with those
// that do. shownRows() reports in this order, so the expected lists below must keep it too.
const char* const kAll[] = {"lab_tif_bw",         "cbox_tif_bw",        "lab_tif_color",
                            "cbox_tif_color",     "label",              "lab_jpg_quality",
                            "lab_slider_jpg_low", "lab_slider_jpg_high", "slider_jpg_quality",
                            "lab_spin_jpgQuality", "spin_jpg_quality",  "lab_spin_tif_jpgQuality",
                            "spin_tif_quality"};

// Works on a dialog that was never shown, because isHidden() reports only what was hidden
// explicitly. A missing widget gives a single entry "no <name>", which matches no expected list
// and names the culprit in the failure.
QStringList shownRows(const QDialog& dialog) {
  QStringList shown;
  for (const char* name : kAll) {
    auto* widget = dialog.findChild<QWidget*>(name);
    if (!widget) return {QStringLiteral("no %1").arg(name)};
    if (!widget->isHidden()) shown << name;
  }
  return shown;
}

// Runs the dialog modally: `act` makes its changes inside exec(), then the button with that role
// closes it. Everything is set up beforehand because exec() blocks until then.
int runAndClick(Dialog_WriteSettings& dialog, QDialogButtonBox::ButtonRole role,
                const std::function<void()>& act = [] {}) {
  apptest::onNextModal([&](QWidget*) {
    act();
    clickButton(&dialog, role);
  });
  const int result = dialog.exec();
  EXPECT_TRUE(apptest::modalsAnswered());
  return result;
}

// Returns null for a name that is not found and reports no failure itself.
template <typename T>
T* child(QDialog& dialog, const char* name) {
  return dialog.findChild<T*>(name);
}

// Formats 0, 7 and 8 show the JPEG rows and 6 the TIFF rows. The others tried, -1 among them, keep
// just the two labels and no field to edit.
TEST(WriteSettings, EachFormatShowsOnlyItsRows) {
  const QStringList jpeg = {"label", "lab_jpg_quality", "lab_slider_jpg_low",
                            "lab_slider_jpg_high", "slider_jpg_quality", "lab_spin_jpgQuality",
                            "spin_jpg_quality"};
  const QStringList tiff = {"lab_tif_bw", "cbox_tif_bw", "lab_tif_color", "cbox_tif_color",
                            "label", "lab_jpg_quality", "lab_spin_tif_jpgQuality",
                            "spin_tif_quality"};
  const QStringList none = {"label", "lab_jpg_quality"};
  const struct {
    int format;
    QStringList shown;
  } rows[] = {{0, jpeg}, {1, none}, {2, none}, {5, none}, {6, tiff},
              {7, jpeg}, {8, jpeg}, {9, none}, {11, none}, {-1, none}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.format);
    Dialog_WriteSettings dialog(row.format);
    EXPECT_EQ(shownRows(dialog), row.shown);
  }
}

// Format 2 shows no fields, yet OK writes all four values, taken from the hidden widgets.
TEST(WriteSettings, WithoutTheSectionOkStoresTheDefaultsEvenForAFormatWithoutSettings) {
  dialogtest::removeConfig();
  Dialog_WriteSettings dialog(2);
  EXPECT_EQ(child<QSpinBox>(dialog, "spin_jpg_quality")->value(), 80);
  EXPECT_EQ(child<QComboBox>(dialog, "cbox_tif_bw")->currentText(), "LZW");
  EXPECT_EQ(child<QComboBox>(dialog, "cbox_tif_color")->currentText(), "LZW");
  EXPECT_EQ(child<QSpinBox>(dialog, "spin_tif_quality")->value(), 80);
  EXPECT_EQ(runAndClick(dialog, QDialogButtonBox::AcceptRole), QDialog::Accepted);
  const QByteArray bytes = dialogtest::configBytes();
  EXPECT_TRUE(bytes.contains("[saveParam]")) << bytes.constData();
  // The compressions are stored as list indexes: the 1 here is the "LZW" seen in both boxes above.
  for (const char* line : {"jpegQuality=80", "tiffCompBW=1", "tiffCompClr=1", "tiffQuality=80"})
    EXPECT_TRUE(bytes.contains(line)) << line << " in\n" << bytes.constData();
}

TEST(WriteSettings, TheTiffQualityIsOfferedForJpegInTiffOnly) {
  // A stored 1 is LZW, so the quality box must start out disabled.
  setConfigInt("saveParam", "tiffCompClr", 1);
  Dialog_WriteSettings dialog(6);
  auto* quality = child<QSpinBox>(dialog, "spin_tif_quality");
  auto* colour = child<QComboBox>(dialog, "cbox_tif_color");
  EXPECT_FALSE(quality->isEnabled());
  // Index 2 is the JPEG entry. It is chosen twice, so that leaving it is tried towards 0 and
  // towards 1.
  for (int index : {2, 0, 2, 1}) {
    colour->setCurrentIndex(index);
    EXPECT_EQ(quality->isEnabled(), index == 2) << index;
  }
  setConfigInt("saveParam", "tiffCompClr", 2);
  // A new dialog must take the state from the stored value, with no change of the list to trigger
  // it. The temporary lives until the end of this statement.
  EXPECT_TRUE(child<QSpinBox>(*std::make_unique<Dialog_WriteSettings>(6), "spin_tif_quality")
                  ->isEnabled());
}

// The coupling is tried from both sides: the slider at 90 moves the box, then the box at 12 moves
// the slider, and 12 is what OK stores.
TEST(WriteSettings, SliderAndSpinBoxMoveTogetherAndOkStoresWhatTheyShow) {
  setConfigInt("saveParam", "jpegQuality", 55);
  setConfigInt("saveParam", "tiffCompBW", 2);
  setConfigInt("saveParam", "tiffCompClr", 2);
  setConfigInt("saveParam", "tiffQuality", 30);
  Dialog_WriteSettings dialog(0);
  auto* slider = child<QSlider>(dialog, "slider_jpg_quality");
  auto* spin = child<QSpinBox>(dialog, "spin_jpg_quality");
  EXPECT_EQ(slider->value(), 55);
  EXPECT_EQ(spin->value(), 55);
  slider->setValue(90);
  EXPECT_EQ(spin->value(), 90);
  spin->setValue(12);
  EXPECT_EQ(slider->value(), 12);

  runAndClick(dialog, QDialogButtonBox::AcceptRole);
  EXPECT_EQ(getConfigInt("saveParam", "jpegQuality", -1), 12);
  // The TIFF rows are hidden for format 0, but OK writes their values back as they were loaded: 2,
  // 2 and 30.
  EXPECT_EQ(getConfigInt("saveParam", "tiffCompBW", -1), 2);
  EXPECT_EQ(getConfigInt("saveParam", "tiffCompClr", -1), 2);
  EXPECT_EQ(getConfigInt("saveParam", "tiffQuality", -1), 30);
}

TEST(WriteSettings, CancelStoresNothing) {
  setConfigInt("saveParam", "jpegQuality", 40);
  // The whole file is compared, so a change to any key would show, not only to the two edited
  // below.
  const QByteArray before = dialogtest::configBytes();
  Dialog_WriteSettings dialog(6);
  EXPECT_EQ(runAndClick(dialog, QDialogButtonBox::RejectRole,
                        [&] {
                          // Both edits are made to rows that format 6 shows, as a user could make
                          // them before cancelling.
                          child<QComboBox>(dialog, "cbox_tif_bw")->setCurrentIndex(0);
                          child<QSpinBox>(dialog, "spin_tif_quality")->setValue(3);
                        }),
            QDialog::Rejected);
  EXPECT_EQ(dialogtest::configBytes(), before);
}

// Qualities go to the nearest limit, 150 to 100 and -5 to 0. A list index that does not exist, 7
// or -2, has no nearest entry with a meaning and becomes the default 1.
TEST(WriteSettings, StoredValuesOutOfRangeShowAsTheNearestOrTheDefault) {
  setConfigInt("saveParam", "jpegQuality", 150);
  setConfigInt("saveParam", "tiffCompBW", 7);
  setConfigInt("saveParam", "tiffCompClr", -2);
  setConfigInt("saveParam", "tiffQuality", -5);
  Dialog_WriteSettings dialog(6);
  // OK is pressed without any edit, so the stored values tell what the widgets had made of the bad
  // ones.
  runAndClick(dialog, QDialogButtonBox::AcceptRole);
  EXPECT_EQ(getConfigInt("saveParam", "jpegQuality", -1), 100);
  EXPECT_EQ(getConfigInt("saveParam", "tiffCompBW", -1), 1);
  EXPECT_EQ(getConfigInt("saveParam", "tiffCompClr", -1), 1);
  EXPECT_EQ(getConfigInt("saveParam", "tiffQuality", -1), 0);
}

TEST(WriteSettings, ScreenshotsInEachLanguage) {
  // Earlier tests leave their own values behind; without the file the pictures show the defaults.
  dialogtest::removeConfig();
  for (const char* language : {"english", "chinese"})
    for (int format : {0, 6})
      EXPECT_TRUE(dialogtest::screenshot(QStringLiteral("Dialog_WriteSettings_%1").arg(format),
                                         language, [format] {
                                           // Formats 0 and 6 are pictured because they show the
                                           // two different sets of rows, JPEG and TIFF.
                                           return std::make_unique<Dialog_WriteSettings>(format);
                                         }));
  // Must be in place before the dialog is built, since its texts are translated when the form is
  // set up.
  Translators chinese("chinese");
  Dialog_WriteSettings dialog(6);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("写入设置"));
  EXPECT_EQ(child<QLabel>(dialog, "lab_jpg_quality")->text(), QStringLiteral("质量"));
}

}  // namespace
