// Tests of the main window's page turns, multiple rotation, export and image information, through the actions over real files.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>

#include "KxImgFmt.h"
#include "edit_window_fixture.h"
#include "export/tests/progress_modal.h"
#include "image_files.h"
#include "main_window_probe.h"
#include "modal_driver.h"
#include "qt_printers.h"
#include "thumbnails/tests/thumb_probe.h"

namespace {

// Drives the shown main window through its named actions and checks what reaches the viewer, the
// files and the dialogs. A test writes its pictures into the fixture's folder, puts them in the
// strip and triggers an action. Where dialogs are expected, their answers are queued before the
// trigger, and modalsAnswered is checked after it. The helpers here read a file's size back from
// disk and write a page with a given resolution.
QSize fileSize(const QString& file) {
  KxImgFmtLoadInfo info{};
  KxImage image = nullptr;
  // A file that does not load gives the default QSize, -1 x -1, which matches no expected size, so
  // the comparison in the test fails.
  if (KxImgFmt_LoadImage(file.toUtf8().constData(), 0, &info, 0, KXBASE_IMGORIGIN_TOP, &image) != 0) return {};
  KxBase_DestroyImage(image);
  return {int(info.width), int(info.height)};
}

bool writePage(const QString& file, uint32_t w, uint32_t h, uint32_t dpi) {
  KxImage image = nullptr;
  if (KxBase_CreateImage(w, h, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &image) != 0) return false;
  KxBase_SetImageDpi(image, dpi, dpi);
  // The result is kept until the image is destroyed, so the image is released whether or not
  // saving worked.
  const int code = KxImgFmt_SaveImage(image, 0, nullptr, file.toUtf8().constData());
  KxBase_DestroyImage(image);
  return code == 0;
}

TEST_F(EditCommands, TurnsChangeTheShownPageAndMarkItModified) {
  ASSERT_TRUE(apptest::writeJpeg(folder + "a.jpg", {90, 20}));
  ASSERT_EQ(thumb->addItems({folder + "a.jpg"}, true), 0);
  EXPECT_FALSE(MainWindowProbe::modified(window));
  trigger("act_90Right");
  EXPECT_EQ(shownSize(), QSize(20, 90));
  EXPECT_TRUE(MainWindowProbe::modified(window));
  // A half turn keeps 20 x 90, so the size check shows only that width and height were not
  // swapped.
  trigger("act_180");
  EXPECT_EQ(shownSize(), QSize(20, 90));
  trigger("act_90Left");
  EXPECT_EQ(shownSize(), QSize(90, 20));
  EXPECT_EQ(fileSize(folder + "a.jpg"), QSize(90, 20));  // the file changes only when saved

  // Under auto-save the turn reaches the file at once.
  trigger("act_autoSave");
  ASSERT_TRUE(action("act_autoSave")->isChecked());
  // The earlier turns left the shown page at 90 x 20, so one turn to the right must put 20 x 90 in
  // the file.
  trigger("act_90Right");
  EXPECT_EQ(fileSize(folder + "a.jpg"), QSize(20, 90));
  EXPECT_FALSE(MainWindowProbe::modified(window));
}

TEST_F(EditCommands, MultipleRotationOfOddPagesTurnsTheFirstThirdAndFifth) {
  QStringList files;
  for (int i = 1; i <= 5; ++i) {
    files << folder + QString("p%1.jpg").arg(i);
    ASSERT_TRUE(apptest::writeJpeg(files.last(), {30, 10}));
  }
  ASSERT_EQ(thumb->addItems(files, false), 0);
  // Queued before the trigger, because the dialog opens while the action is still running.
  apptest::onNextModal([](QWidget* modal) {
    modal->findChild<QAbstractButton*>("rbtn_evenPage")->click();  // "All odd pages"
    apptest::clickButton(modal, QDialogButtonBox::AcceptRole);
  });
  exporttest::answerProgressThenBox("tip", "operation success");
  trigger("act_multiRotate");
  EXPECT_TRUE(apptest::modalsAnswered(30000));
  // The index starts at 0, so 0, 2 and 4 are pages 1, 3 and 5, which go from 30 x 10 to 10 x 30;
  // the others keep their size.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(fileSize(files[i]), i % 2 == 0 ? QSize(10, 30) : QSize(30, 10)) << i + 1;
}

TEST_F(EditCommands, ExportWritesThePagesOfTheChosenThumbnails) {
  ASSERT_TRUE(apptest::writeTiffPages(folder + "a.tif", {{40, 50}, {40, 50}}));
  ASSERT_TRUE(apptest::writeJpeg(folder + "b.jpg", {60, 70}));
  ASSERT_EQ(thumb->addItems({folder + "a.tif", folder + "b.jpg"}, true), 0);
  const QString out = folder + "out";
  QDir().mkpath(out);
  apptest::onNextModal([&](QWidget* modal) {
    auto* files = modal->findChild<QFileDialog*>("fileDialog");
    files->setDirectory(out);
    modal->findChild<QAbstractButton*>("radio_allPages")->click();
    auto* types = files->findChild<QComboBox*>("fileTypeCombo");
    // The test relies on entry 7 being the PDF type, since it later opens both.pdf.
    types->setCurrentIndex(7);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so both forms
    // of the signal are sent by hand.
    QMetaObject::invokeMethod(types, "activated", Q_ARG(int, 7));
    QMetaObject::invokeMethod(types, "activated", Q_ARG(QString, types->itemText(7)));
    modal->findChild<QAbstractButton*>("check_saveAsMulti")->setChecked(true);
    files->findChild<QLineEdit*>("exportNameEdit")->setText("both");
    apptest::clickButton(files, QDialogButtonBox::AcceptRole);
  });
  exporttest::answerProgressThenBox("tip", "export succeed");
  trigger("act_Export");
  EXPECT_TRUE(apptest::modalsAnswered(30000));
  KxImgFmtReader reader = nullptr;
  ASSERT_EQ(KxImgFmt_OpenImageReader((out + "/both.pdf").toUtf8().constData(), 0, &reader), 0);
  uint32_t pages = 0;
  KxImgFmt_GetImagePageCount(reader, &pages);
  KxImgFmt_CloseImageReader(reader);
  // Two pages of a.tif and one of b.jpg, in a single file.
  EXPECT_EQ(pages, 3u);
}

TEST_F(EditCommands, ExportWithNoThumbnailSelectedOnlySaysSo) {
  ASSERT_TRUE(apptest::writeJpeg(folder + "a.jpg", {30, 20}));
  ASSERT_TRUE(apptest::writeJpeg(folder + "b.jpg", {30, 20}));
  ASSERT_EQ(thumb->addItems({folder + "a.jpg", folder + "b.jpg"}, true), 0);
  // Ctrl and a click on each selected thumbnail take it out of the selection.
  for (int i = 0; i < 2; ++i) {
    // Read first, because a Ctrl click toggles: on an unselected thumbnail it would select it.
    bool selected = false;
    thumb->getItemSelecting(i, &selected);
    if (selected)
      QTest::mouseClick(thumb, Qt::LeftButton, Qt::ControlModifier, KxImgThumbProbe::cell(*thumb, i).center());
  }
  for (int i = 0; i < 2; ++i) {
    // Starts as true, so a call that left the value unset would fail the check below.
    bool selected = true;
    thumb->getItemSelecting(i, &selected);
    ASSERT_FALSE(selected) << i;
  }
  apptest::answerNextMessageBox("Tips", "Please select at least one picture before export", QMessageBox::Ok);
  trigger("act_Export");  // no export dialog follows the box
  EXPECT_TRUE(apptest::modalsAnswered());
}

TEST_F(EditCommands, ImageInformationRows) {
  // 2480 / 300 is 8.27 inches or 21.00 cm, and 3508 / 300 is 11.69 inches or 29.70 cm, the print
  // size expected below.
  ASSERT_TRUE(writePage(folder + "a4.jpg", 2480, 3508, 300));
  ASSERT_TRUE(writePage(folder + "doc.pdf", 200, 300, 300));
  struct Case {
    const char* file;
    const char* dpi;
    const char* print;
  };
  for (const Case& c : {Case{"a4.jpg", "300 x 300", "21.00 x 29.70 cm, 8.27 x 11.69 inches"},
                        Case{"doc.pdf", "Not supported", "Not supported"}}) {
    SCOPED_TRACE(c.file);
    // Leaves the new file as the only thumbnail, so the dialog describes this case's file.
    clearStrip();
    ASSERT_EQ(thumb->addItems({folder + c.file}, true), 0);
    apptest::onNextModal([&](QWidget* modal) {
      auto* tree = modal->findChild<QTreeWidget*>("treeWidget");
      // Ends only this handler, not the test, and keeps the lines below from using a null tree.
      ASSERT_TRUE(tree);
      QTreeWidgetItem* file = tree->topLevelItem(0);
      QTreeWidgetItem* image = tree->topLevelItem(1);
      EXPECT_EQ(file->child(0)->text(1), QFileInfo(c.file).completeBaseName());
      EXPECT_EQ(file->child(1)->text(1), folder + c.file);
      EXPECT_EQ(image->child(0)->text(1), QFileInfo(c.file).suffix());
      // The row's title is checked as well, since the values are found by position and a row added
      // above would shift them.
      EXPECT_EQ(image->child(5)->text(0), "DPI");
      EXPECT_EQ(image->child(5)->text(1), c.dpi);
      EXPECT_EQ(image->child(6)->text(1), c.print);
      EXPECT_EQ(image->child(7)->text(1), "0");
      apptest::clickButton(modal, QDialogButtonBox::AcceptRole);
    });
    trigger("act_imageInfo");
    EXPECT_TRUE(apptest::modalsAnswered());
  }
}

}  // namespace
