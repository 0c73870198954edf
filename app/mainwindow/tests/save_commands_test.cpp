// Tests of the main window's save commands over the real strip, viewer, dialogs and files.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "config/app_config.h"
#include "dialogs/Dialog_SaveAs.h"
#include "dialogs/Dialog_SaveMessageBox.h"
#include "main_window_probe.h"
#include "mainwindow/MainWindow.h"
#include "modal_driver.h"
#include "qt_printers.h"
#include "saving/tests/saving_fixture.h"
#include "startup/language.h"
#include "thumbnails/KxImgThumb.h"
#include "views/KxImgView.h"

namespace {

using apptest::answerNextMessageBox;
using apptest::clickButton;
using apptest::modalsAnswered;
using apptest::onNextModal;
using namespace savingtest;

// Paths go through UTF-8 both to the image library, which takes char pointers, and into failure
// messages.
std::string utf8(const QString& s) { return s.toStdString(); }

// The window's text as the English catalogue shows it.
QString shown(const char* source) { return QCoreApplication::translate("MainWindow", source); }

// The JPEG quality ImageMagick reads from the file's tables.
int jpegQuality(const QString& file) {
  // If identify prints no number, atoi gives 0, which matches none of the qualities the tests
  // expect, so a missing or unreadable file fails the comparison.
  return std::atoi(ocr_fixture::shell("identify -format %Q " + quoted(file)).c_str());
}

// Each test gets its own window over files in dir and cache. The usual order is addPage, edit,
// then the expected answers, then the command: answers must be queued before trigger, because a
// modal blocks inside it. modalsAnswered afterwards shows that the queued answers were used.
class SaveCommands : public ::testing::Test {
 protected:
  // The window already exists here, being a member. The cache is emptied and the quality set back
  // to 80 because configuration and cache outlive a single test, and several tests store another
  // quality.
  void SetUp() override {
    dir = folder("save-commands");
    cache = getCachePath();
    QDir(cache).removeRecursively();
    QDir().mkpath(cache);
    setConfigInt("saveParam", "jpegQuality", 80);
    window.show();
    thumb = window.findChild<KxImgThumb*>("m_thumb");
    view = window.findChild<KxImgView*>("m_view");
    // A fatal failure in SetUp keeps the test body from running, so the tests use both pointers
    // unchecked.
    ASSERT_TRUE(thumb && view);
  }

  QAction* action(const char* name) { return window.findChild<QAction*>(name); }
  void trigger(const char* name) {
    // Triggering a disabled action does nothing, so without this check a test could go on as if
    // the command had run. The assertion leaves only this helper, not the calling test.
    ASSERT_TRUE(action(name)->isEnabled()) << name;
    action(name)->trigger();
  }
  // A file of one gray page, added to the strip and made current.
  QString addPage(const QString& file, uint32_t type = KXBASE_IMGTYPE_GRAY) {
    // The page is 64 by 48, while edit makes pictures 30 high and 80 wide by default, so the width
    // read back tells whether the edit reached the file.
    Image page = makeImage(type, 64, 48);
    EXPECT_EQ(KxImgFmt_SaveImage(page.get(), 0, nullptr, utf8(file).c_str()), KXBASE_ERR_OK);
    EXPECT_EQ(thumb->addItem(file, true), 0);
    return file;
  }
  // What an edit command does: a changed picture in the viewer, marked edited.
  void edit(uint32_t type = KXBASE_IMGTYPE_GRAY, int width = 80, bool noise = false) {
    Image edited = makeImage(type, width, 30, noise);
    view->setImage(edited.get());
    MainWindowProbe::modified(window) = true;
    // Setting the flag through the probe tells the actions nothing; the states are worked out
    // again here, before trigger checks that the action is enabled.
    window.updateCommandStates();
  }
  // Finds the strip's file name at the window's current index, and gives a null string if no item
  // has that index.
  QString current() {
    QString name;
    int count = 0;
    thumb->getItemCount(&count);
    for (int i = 0; i < count; ++i) {
      thumb->getItemFileName(i, &name);
      if (MainWindowProbe::state(window).currentIndex == i) return name;
    }
    return {};
  }
  // Answers the next save dialog with a name typed into its file dialog;
  // checks the folder it opened in when one is given.
  void answerSaveDialog(const QString& name, int filter = -1, const QString& openedIn = QString()) {
    // The lambda runs after this function has returned, so name, filter and openedIn are captured
    // by value. It also captures this, for dir, which is why the fixture must outlive the answer.
    onNextModal([=](QWidget* modal) {
      auto* dialog = qobject_cast<Dialog_SaveAs*>(modal);
      ASSERT_TRUE(dialog) << modal->metaObject()->className();
      auto* files = dialog->findChild<QFileDialog*>("fileDialog");
      if (!openedIn.isEmpty()) {
        EXPECT_EQ(files->directory().absolutePath(), openedIn);
      }
      if (filter >= 0) {
        files->selectNameFilter(files->nameFilters().at(filter));
        // Selecting a filter from code does not emit filterSelected, as a user's choice would, so
        // the signal is raised by hand for whatever listens to it. A filter of -1 leaves the
        // dialog's own choice.
        QMetaObject::invokeMethod(files, "filterSelected", Q_ARG(QString, files->nameFilters().at(filter)));
      }
      // With openedIn given, the folder is left alone, so the name lands wherever the dialog
      // opened by itself.
      if (openedIn.isEmpty()) files->setDirectory(dir);
      files->findChild<QLineEdit*>("fileNameEdit")->setText(name);
      // Pressed from the event loop, as a user's click is: the file dialog's
      // own question (replace the file?) then reaches the driver.
      QTimer::singleShot(0, files, [files] { clickButton(files, QDialogButtonBox::AcceptRole); });
    });
  }

  // Declared before window because members are built in order: the catalogue is in place when the
  // window makes its texts, and goes only after the window is destroyed.
  const Translators translators{"english"};
  QString dir, cache;
  MainWindow window{"english"};
  KxImgThumb* thumb = nullptr;
  KxImgView* view = nullptr;
};

TEST_F(SaveCommands, AnEditedG4TiffIsSavedInPlaceAndStaysG4) {
  const QString file = dir + "fax.tif";
  {
    Image page = makeImage(KXBASE_IMGTYPE_BINARY);
    KxImgFmtSaveInfo g4{0, 4, 0};
    ASSERT_EQ(KxImgFmt_SaveImage(page.get(), KXIMGFMT_TYPE_TIFF, &g4, utf8(file).c_str()), KXBASE_ERR_OK);
  }
  ASSERT_EQ(thumb->addItem(file, true), 0);
  ASSERT_EQ(tiffCompression(file), "CCITT Group 4");
  // The edit stays binary because Group 4 compresses only bilevel pages; a gray picture could not
  // keep the compression checked below.
  edit(KXBASE_IMGTYPE_BINARY);
  answerNextMessageBox(shown("tips"), shown("save succeed"), QMessageBox::Ok);
  trigger("act_save");
  EXPECT_TRUE(modalsAnswered());
  EXPECT_EQ(tiffCompression(file), "CCITT Group 4");
  EXPECT_FALSE(MainWindowProbe::modified(window));
  Image back = loadImage(file);
  KxImageInfo info{};
  KxBase_GetImageInfo(back.get(), &info);
  EXPECT_EQ(info.width, 80u);
}

TEST_F(SaveCommands, AFailedInPlaceSaveLeavesTheFileAndSaysWhy) {
  const QString file = addPage(dir + "page.png");
  const QByteArray before = bytes(file);
  // 600 by 30 RGB pixels are 54000 bytes, and noise hardly compresses, so the PNG cannot fit in
  // the 8192 bytes allowed below.
  edit(KXBASE_IMGTYPE_RGB, 600, true);
  onNextModal([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), shown("tips"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_TRUE(box->text().startsWith(shown("save image doc failed: "))) << utf8(box->text());
    clickButton(box, QDialogButtonBox::AcceptRole);
  });
  {
    // The limit lasts only for this block, so the checks and later tests write files normally
    // again.
    FileSizeLimit fullDisk(8192);
    trigger("act_save");
  }
  EXPECT_TRUE(modalsAnswered());
  EXPECT_EQ(bytes(file), before);
  EXPECT_TRUE(MainWindowProbe::modified(window));
  EXPECT_TRUE(window.findChild<QLabel*>("lbl_devSts")->text().startsWith(shown("save image doc failed: ")));
  // The failed save must not leave a partial file beside the page. This needs folder() to hand out
  // an empty directory.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"page.png"});
}

TEST_F(SaveCommands, ACachedPageAsksForAPathEachTimeFromTheLastFolder) {
  addPage(dir + "kept.jpg");
  const QString scanned = addPage(cache + "0123456789abcdef0123456789abcdef.jpg");
  edit();
  answerSaveDialog("Page1.JPG");
  answerNextMessageBox(shown("tips"), shown("save succeed"), QMessageBox::Ok);
  trigger("act_save");
  EXPECT_TRUE(modalsAnswered());
  // The capital JPG does not count as the suffix, so .jpg is added; kept.jpg, typed further down,
  // is taken as it stands.
  EXPECT_TRUE(QFile::exists(dir + "Page1.JPG.jpg"));
  EXPECT_EQ(current(), dir + "Page1.JPG.jpg");
  EXPECT_TRUE(QFile::exists(scanned)) << "the cache file stays until the cache is cleared";

  // The next cached page: the dialog opens in the last folder; a path the
  // strip holds is refused.
  const QString second = addPage(cache + "fedcba9876543210fedcba9876543210.jpg");
  edit();
  const QByteArray kept = bytes(dir + "kept.jpg");
  // Three modals follow in this order: the save dialog, the file dialog's replace question, then
  // the refusal. Saying yes to replacing must still not touch kept.jpg, since the strip holds it.
  // absolutePath drops the trailing slash so the folders compare equal.
  answerSaveDialog("kept.jpg", 0, QDir(dir).absolutePath());
  onNextModal([](QWidget* modal) { clickButton(modal, QDialogButtonBox::YesRole); });  // replace it?
  answerNextMessageBox(shown("tips"), shown("find savePath in thumbnail"), QMessageBox::Ok);
  trigger("act_save");
  EXPECT_TRUE(modalsAnswered());
  EXPECT_EQ(bytes(dir + "kept.jpg"), kept);
  EXPECT_EQ(current(), second);
  EXPECT_TRUE(MainWindowProbe::modified(window));
}

TEST_F(SaveCommands, AutoSaveWritesCachedPagesWithoutAskingFirstWithTheDialogsValuesThenTheRemembered) {
  // A manual save first remembers its path and quality.
  setConfigInt("saveParam", "jpegQuality", 35);
  addPage(cache + "11111111111111111111111111111111.jpg");
  edit(KXBASE_IMGTYPE_RGB);
  answerSaveDialog("first");
  answerNextMessageBox(shown("tips"), shown("save succeed"), QMessageBox::Ok);
  trigger("act_save");
  EXPECT_TRUE(modalsAnswered());
  EXPECT_EQ(jpegQuality(dir + "first.jpg"), 35);

  action("act_autoSave")->trigger();
  // The fallback is the opposite of the expected value, here and in the check after switching off,
  // so a key that was never stored fails the test.
  EXPECT_TRUE(getConfigBool("save", "autoSave", false));
  EXPECT_EQ(window.findChild<QLabel*>("lbl_devSts")->text(), shown("enabling automatic saving"));
  // The configuration now says 90, but the save below must still use 35, the value remembered from
  // the manual save.
  setConfigInt("saveParam", "jpegQuality", 90);
  const QString scanned = addPage(cache + "22222222222222222222222222222222.jpg");
  edit(KXBASE_IMGTYPE_RGB);
  trigger("act_save");  // no dialog, no message
  EXPECT_EQ(jpegQuality(scanned), 35);
  EXPECT_EQ(current(), scanned);
  EXPECT_FALSE(MainWindowProbe::modified(window));

  action("act_autoSave")->trigger();
  EXPECT_FALSE(getConfigBool("save", "autoSave", true));
  EXPECT_EQ(window.findChild<QLabel*>("lbl_devSts")->text(), shown("cancel auto save"));
}

TEST_F(SaveCommands, TheFirstAutoSaveOfACachedPageTakesTheDialogsDefaults) {
  setConfigBool("save", "autoSave", true);
  // The window takes the setting over while it is built, so the stored value can be put back at
  // once and does not leak into other tests. The fixture's helpers act on its own window, hence
  // the steps written out here.
  MainWindow autoWindow{"english"};
  setConfigBool("save", "autoSave", false);
  ASSERT_TRUE(autoWindow.findChild<QAction*>("act_autoSave")->isChecked());
  auto* strip = autoWindow.findChild<KxImgThumb*>("m_thumb");
  setConfigInt("saveParam", "jpegQuality", 42);
  const QString scanned = cache + "33333333333333333333333333333333.jpg";
  Image page = makeImage(KXBASE_IMGTYPE_RGB);
  ASSERT_EQ(KxImgFmt_SaveImage(page.get(), 0, nullptr, utf8(scanned).c_str()), KXBASE_ERR_OK);
  ASSERT_EQ(strip->addItem(scanned, true), 0);
  Image edited = makeImage(KXBASE_IMGTYPE_RGB, 90, 30);
  autoWindow.findChild<KxImgView*>("m_view")->setImage(edited.get());
  MainWindowProbe::modified(autoWindow) = true;
  autoWindow.updateCommandStates();
  autoWindow.findChild<QAction*>("act_save")->trigger();
  EXPECT_EQ(jpegQuality(scanned), 42);
  EXPECT_FALSE(MainWindowProbe::modified(autoWindow));
}

TEST_F(SaveCommands, SaveAsOcrToPdfWritesTheRecognisedWordsAndLeavesTheStrip) {
  const QString file = dir + "words.png";
  ASSERT_TRUE(QFile::copy(knownWordsPage(), file));
  ASSERT_EQ(thumb->addItem(file, true), 0);
  // Filter 10 turns the typed name "words" into words.pdf, with text that can be searched.
  answerSaveDialog("words", 10);
  answerNextMessageBox(shown("tips"), shown("save succeed"), QMessageBox::Ok);
  trigger("act_saveAs");
  EXPECT_TRUE(modalsAnswered());
  const std::string text = pdfText(dir + "words.pdf");
  for (const char* word : {"quick", "brown", "lazy", "river"}) EXPECT_NE(text.find(word), std::string::npos) << text;
  // Save as writes a copy: the strip stays on the PNG, whereas saving a cached page moves its item
  // to the new path.
  EXPECT_EQ(current(), file);

  // A path the strip holds is refused.
  answerSaveDialog("words.png", 2);
  onNextModal([](QWidget* modal) { clickButton(modal, QDialogButtonBox::YesRole); });  // replace it?
  answerNextMessageBox(shown("tips"), shown("find savePath in thumbnail"), QMessageBox::Ok);
  trigger("act_saveAs");
  EXPECT_TRUE(modalsAnswered());
}

TEST_F(SaveCommands, LeavingAnEditedPageAsksOrSavesUnderAutoSave) {
  const QString first = addPage(dir + "first.png");
  // The page added last is current, so the first edit belongs to second.png. Each edit below has
  // its own width (77, 78, 79, 81), which shows exactly which one reached which file.
  const QString second = addPage(dir + "second.png");
  const auto answerQuestion = [](const char* button) {
    onNextModal([=](QWidget* modal) {
      ASSERT_TRUE(qobject_cast<Dialog_SaveMessageBox*>(modal));
      modal->findChild<QPushButton*>(button)->click();
    });
  };
  // No: nothing written.
  edit(KXBASE_IMGTYPE_GRAY, 77);
  QByteArray before = bytes(second);
  answerQuestion("pbtn_No");
  thumb->setCurrentItem(0);
  EXPECT_TRUE(modalsAnswered());
  EXPECT_EQ(bytes(second), before);
  EXPECT_EQ(current(), first);

  // Yes: saved (with its message), then the other page shows.
  edit(KXBASE_IMGTYPE_GRAY, 78);
  answerQuestion("pbtn_yes");
  answerNextMessageBox(shown("tips"), shown("save succeed"), QMessageBox::Ok);
  thumb->setCurrentItem(1);
  EXPECT_TRUE(modalsAnswered());
  Image back = loadImage(first);
  KxImageInfo info{};
  KxBase_GetImageInfo(back.get(), &info);
  EXPECT_EQ(info.width, 78u);

  // Save and do not ask again: auto-save goes on (not stored) and saves silently.
  edit(KXBASE_IMGTYPE_GRAY, 79);
  answerQuestion("pbtn_yesToAll");
  thumb->setCurrentItem(0);
  EXPECT_TRUE(modalsAnswered());
  EXPECT_TRUE(action("act_autoSave")->isChecked());
  EXPECT_FALSE(getConfigBool("save", "autoSave", false));
  back = loadImage(second);
  KxBase_GetImageInfo(back.get(), &info);
  EXPECT_EQ(info.width, 79u);

  // No answer is queued this time: auto-save must write the page while the strip moves on, without
  // a question or a message.
  edit(KXBASE_IMGTYPE_GRAY, 81);
  thumb->setCurrentItem(1);
  back = loadImage(first);
  KxBase_GetImageInfo(back.get(), &info);
  EXPECT_EQ(info.width, 81u);
  EXPECT_EQ(window.findChild<QLabel*>("lbl_devSts")->text(),
            shown("Automatically save the edited the edited iamge when switching pictures. To cancel, uncheck the "
                  "menu item: image-> automatically save"));
}

TEST_F(SaveCommands, ClosingAllAsksAboutAnEditedPage) {
  const QString file = addPage(dir + "page.bmp");
  edit(KXBASE_IMGTYPE_GRAY, 70);
  // Closing all asks with a plain message box, not the Dialog_SaveMessageBox shown when switching
  // pages.
  answerNextMessageBox(shown("Question"), shown("modified, save it?"), QMessageBox::Yes);
  answerNextMessageBox(shown("tips"), shown("save succeed"), QMessageBox::Ok);
  trigger("act_closeAll");
  EXPECT_TRUE(modalsAnswered());
  Image back = loadImage(file);
  KxImageInfo info{};
  KxBase_GetImageInfo(back.get(), &info);
  EXPECT_EQ(info.width, 70u);
  // Starting at -1 keeps a call that never sets the count from passing as an empty strip.
  int count = -1;
  thumb->getItemCount(&count);
  EXPECT_EQ(count, 0);
}

}  // namespace
