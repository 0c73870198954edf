// Tests of the main window's brightness dialog, automatic crop, image editor and side panel: each reached from the window, each result checked in the file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <sys/stat.h>

#include <cstring>

#include "KxImgFmt.h"
#include "edit_window_fixture.h"
#include "editor/Dialog_ImageEditor.h"
#include "editor/GraphicsScene.h"
#include "editor/owned_image.h"
#include "editor/tests/editor_test_util.h"
#include "main_window_probe.h"
#include "modal_driver.h"
#include "qt_printers.h"
#include "thumbnails/tests/thumb_probe.h"

namespace {

// The picture as a base-library RGB page with that resolution.
OwnedImage pageOf(const QImage& picture, uint32_t dpi) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  KxImage page = nullptr;
  if (KxBase_CreateImage(uint32_t(rgb.width()), uint32_t(rgb.height()), KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP,
                         &page) != 0)
    return nullptr;
  OwnedImage owned(page);
  const KxImageInfo info = edittest::infoOf(page);
  for (int y = 0; y < rgb.height(); ++y)
    memcpy(edittest::dataOf(page) + size_t(y) * info.widthStep, rgb.constScanLine(y), size_t(rgb.width()) * 3);
  KxBase_SetImageDpi(page, dpi, dpi);
  return owned;
}

// The page as a picture (any type turned RGB), or a null picture.
QImage pictureOf(KxImage page) {
  KxImage rgb = nullptr;
  if (!page || KxBase_CloneImage(page, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &rgb) != 0) return {};
  const OwnedImage owned(rgb);
  const KxImageInfo info = edittest::infoOf(rgb);
  return QImage(edittest::dataOf(rgb), int(info.width), int(info.height), int(info.widthStep), QImage::Format_RGB888)
      .copy();
}

bool writePicture(const QString& file, const QImage& picture, uint32_t dpi, const KxImgFmtSaveInfo* save = nullptr) {
  const OwnedImage page = pageOf(picture, dpi);
  return page && KxImgFmt_SaveImage(page.get(), 0, save, file.toUtf8().constData()) == 0;
}

QImage filled(QSize size, QColor colour) {
  QImage picture(size, QImage::Format_RGB888);
  picture.fill(colour);
  return picture;
}

// A file's first page and what it says of itself.
struct FilePage {
  QImage picture;
  uint32_t xDpi = 0, yDpi = 0;
  uint32_t format = 0;  // by content
};

FilePage readFile(const QString& file) {
  FilePage result;
  KxImgFmtLoadInfo info{};
  KxImage page = nullptr;
  const QByteArray name = file.toUtf8();
  if (KxImgFmt_LoadImage(name.constData(), 0, &info, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &page) != 0)
    return result;
  const OwnedImage owned(page);
  result.picture = pictureOf(page);
  result.xDpi = info.xDpi;
  result.yDpi = info.yDpi;
  KxImgFmt_GetImgFmtType(name.constData(), &result.format);
  return result;
}

// Saving in place writes beside the file and renames: a new inode says the
// file was written even when its pixels are the same.
ino_t inodeOf(const QString& file) {
  struct stat status {};
  return ::stat(file.toUtf8().constData(), &status) == 0 ? status.st_ino : 0;
}

int grayAt(const QImage& picture, QPoint p) { return qGray(picture.pixel(p)); }

class PageEdits : public EditCommands {
 protected:
  // The file shown alone in the strip, auto-save on: every edit reaches it.
  void open(const QString& file) {
    ASSERT_EQ(thumb->addItems({file}, true), 0);
    ASSERT_EQ(shownSize(), readFile(file).picture.size());
    if (!action("act_autoSave")->isChecked()) trigger("act_autoSave");
  }
  QImage shown() { return pictureOf(shownImage()); }
};

TEST_F(PageEdits, BrightnessDialogWritesTheAcceptedPageAndACancelPutsThePreviewBack) {
  const QString file = folder + "gray.png";
  ASSERT_TRUE(writePicture(file, filled({120, 80}, QColor(100, 100, 100)), 200));
  const uint32_t png = readFile(file).format;
  open(file);
  const QPoint middle(60, 40);

  // "Apply to image" shows the adjustment on the page; cancel puts the page
  // back and auto-save writes it anyway.
  const ino_t before = inodeOf(file);
  apptest::onNextModal([&](QWidget* dialog) {
    dialog->findChild<QCheckBox*>("cbtn_applyImg")->setChecked(true);
    dialog->findChild<QSpinBox*>("spin_brightness")->setValue(80);
    EXPECT_GT(grayAt(shown(), middle), 150);
    apptest::clickButton(dialog, QDialogButtonBox::RejectRole);
  });
  trigger("act_adjust");
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_EQ(grayAt(shown(), middle), 100);
  EXPECT_NE(inodeOf(file), before);
  EXPECT_EQ(grayAt(readFile(file).picture, middle), 100);
  EXPECT_FALSE(MainWindowProbe::modified(window));

  // Without "Apply to image" the page changes at OK, and so does the file,
  // in its own format and resolution.
  apptest::onNextModal([&](QWidget* dialog) {
    auto* apply = dialog->findChild<QCheckBox*>("cbtn_applyImg");
    EXPECT_FALSE(apply->isChecked());  // stored only when accepted
    dialog->findChild<QSpinBox*>("spin_brightness")->setValue(80);
    EXPECT_EQ(grayAt(shown(), middle), 100);
    apptest::clickButton(dialog, QDialogButtonBox::AcceptRole);
  });
  trigger("act_adjust");
  ASSERT_TRUE(apptest::modalsAnswered());
  const FilePage written = readFile(file);
  EXPECT_GT(grayAt(written.picture, middle), 150);
  EXPECT_EQ(grayAt(shown(), middle), grayAt(written.picture, middle));
  EXPECT_EQ(written.format, png);
  EXPECT_EQ(written.xDpi, 200u);
  EXPECT_EQ(written.yDpi, 200u);
  EXPECT_FALSE(MainWindowProbe::modified(window));
}

// A white sheet with dark lines on a black bed.
QImage sheetOnBed() {
  QImage bed = filled({600, 600}, Qt::black);
  QPainter painter(&bed);
  painter.fillRect(QRect(150, 100, 300, 400), Qt::white);
  painter.setPen(QPen(QColor(40, 40, 40), 5));
  for (int y = 140; y < 480; y += 40) painter.drawLine(180, y, 420, y);
  return bed;
}

TEST_F(PageEdits, AutomaticCropCutsTheSheetOutOfTheTiffAndItsThumbnailFollows) {
  const QString file = folder + "sheet.tif";
  const KxImgFmtSaveInfo lzw{80, 5, 80};
  ASSERT_TRUE(writePicture(file, sheetOnBed(), 300, &lzw));
  const uint32_t tiff = readFile(file).format;
  open(file);
  ASSERT_TRUE(thumbtest::waitFor([&] { return KxImgThumbProbe::loaded(*thumb, 0) == QSize(600, 600); }));

  // Accepted with nothing chosen: the page and the file stay.
  const ino_t before = inodeOf(file);
  apptest::onNextModal([](QWidget* dialog) {
    for (const char* box : {"cbtn_crop", "cbtn_corrSkew"}) dialog->findChild<QCheckBox*>(box)->setChecked(false);
    dialog->findChild<QGroupBox*>("gbox_fillBlank")->setChecked(false);
    apptest::clickButton(dialog, QDialogButtonBox::AcceptRole);
  });
  trigger("act_autoCrop");
  ASSERT_TRUE(apptest::modalsAnswered());
  EXPECT_EQ(shownSize(), QSize(600, 600));
  EXPECT_EQ(inodeOf(file), before);
  EXPECT_FALSE(MainWindowProbe::modified(window));

  apptest::onNextModal([](QWidget* dialog) {
    dialog->findChild<QCheckBox*>("cbtn_crop")->setChecked(true);
    apptest::clickButton(dialog, QDialogButtonBox::AcceptRole);
  });
  trigger("act_autoCrop");
  ASSERT_TRUE(apptest::modalsAnswered());
  const FilePage written = readFile(file);
  EXPECT_NEAR(written.picture.width(), 300, 10);
  EXPECT_NEAR(written.picture.height(), 400, 10);
  EXPECT_EQ(shownSize(), written.picture.size());
  EXPECT_EQ(written.format, tiff);
  EXPECT_EQ(written.xDpi, 300u);
  EXPECT_EQ(grayAt(written.picture, {written.picture.width() / 2, 5}), 255);  // no bed left at the top
  EXPECT_TRUE(thumbtest::waitFor([&] { return KxImgThumbProbe::loaded(*thumb, 0) == written.picture.size(); }));
}

TEST_F(PageEdits, ImageEditorMaskReachesTheJpegAndABgrPageDoesNotOpenIt) {
  const QString file = folder + "white.jpg";
  ASSERT_TRUE(writePicture(file, filled({400, 300}, Qt::white), 150));
  open(file);
  apptest::onNextModal([](QWidget* modal) {
    auto* editor = qobject_cast<Dialog_ImageEditor*>(modal);
    ASSERT_TRUE(editor);
    editor->findChild<QPushButton*>("btn_mask")->click();
    QObject* scene = editor->scene();
    edittest::sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(100, 50));
    edittest::sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(200, 150));
    edittest::sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(200, 150));
    editor->findChild<QPushButton*>("btn_ok")->click();
  });
  trigger("act_imageEdit");
  ASSERT_TRUE(apptest::modalsAnswered());
  const FilePage written = readFile(file);
  ASSERT_EQ(written.picture.size(), QSize(400, 300));
  const QRgb inside = written.picture.pixel(150, 100), outside = written.picture.pixel(20, 20);
  EXPECT_GT(qRed(inside), 200);  // the mask's red, through JPEG
  EXPECT_LT(qGreen(inside), 60);
  EXPECT_GT(qGray(outside), 240);
  EXPECT_EQ(written.xDpi, 150u);
  EXPECT_FALSE(MainWindowProbe::modified(window));

  // A BGR page: no editor (an unexpected modal would fail the test).
  edittest::ImagePtr bgr = edittest::makeImage(40, 30, KXBASE_IMGTYPE_BGR);
  ASSERT_EQ(view->setImage(bgr.get()), 0);
  window.updateCommandStates();
  trigger("act_imageEdit");
  EXPECT_EQ(shownSize(), QSize(40, 30));
  EXPECT_FALSE(MainWindowProbe::modified(window));
}

TEST_F(PageEdits, SidePanelPreviewsOnThePageCancelDropsItAndOkWritesIt) {
  const QString file = folder + "panel.png";
  ASSERT_TRUE(writePicture(file, filled({120, 80}, QColor(100, 100, 100)), 300));
  open(file);
  auto* panel = window.findChild<QWidget*>("m_sideBar");
  auto* push = window.findChild<QPushButton*>("m_pbtn_push");
  ASSERT_TRUE(panel && push);
  auto* brightness = panel->findChild<QSpinBox*>("spin_brightness");
  auto* enhance = panel->findChild<QCheckBox*>("checkBox_enhanceText");
  auto* ok = panel->findChild<QPushButton*>("pbtn_ok");
  const QPoint middle(60, 40);
  EXPECT_FALSE(panel->isHidden());
  EXPECT_FALSE(push->isHidden());
  EXPECT_EQ(push->text(), "<<");
  EXPECT_GE(panel->x(), window.width());  // slid out

  push->click();
  EXPECT_EQ(push->text(), ">>");
  EXPECT_TRUE(thumbtest::waitFor([&] { return panel->x() == window.width() - panel->width(); }));
  const ino_t before = inodeOf(file);
  brightness->setValue(80);
  EXPECT_GT(grayAt(shown(), middle), 150);
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_FALSE(action("act_adjust")->isEnabled());  // a preview is pending
  enhance->setChecked(true);
  const QImage black = shown();
  for (QPoint p : {QPoint(0, 0), middle, QPoint(119, 79)})
    EXPECT_TRUE(grayAt(black, p) == 0 || grayAt(black, p) == 255) << grayAt(black, p);
  EXPECT_EQ(inodeOf(file), before);

  // Cancel: the page as it was, nothing written, the panel slides out.
  panel->findChild<QPushButton*>("pbtn_cancel")->click();
  EXPECT_EQ(grayAt(shown(), middle), 100);
  EXPECT_FALSE(enhance->isChecked());
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_TRUE(action("act_adjust")->isEnabled());
  EXPECT_EQ(push->text(), "<<");
  EXPECT_FALSE(MainWindowProbe::modified(window));
  EXPECT_EQ(inodeOf(file), before);

  // OK: auto-save writes the adjusted page, which becomes the panel's source.
  push->click();
  brightness->setValue(80);
  const int adjusted = grayAt(shown(), middle);
  ok->click();
  EXPECT_EQ(grayAt(readFile(file).picture, middle), adjusted);
  EXPECT_EQ(readFile(file).xDpi, 300u);
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_EQ(push->text(), "<<");
  EXPECT_FALSE(MainWindowProbe::modified(window));
  brightness->setValue(10);
  EXPECT_GT(grayAt(shown(), middle), adjusted);

  // A turn reaches the panel too: its next preview keeps it.
  brightness->setValue(0);
  trigger("act_90Right");
  brightness->setValue(20);
  EXPECT_EQ(shownSize(), QSize(80, 120));
}

// The dialogs the editing, export, rotation and information commands open,
// and the window with its panel slid in, in each language: "<KX_SCREENSHOTS>/window_<what>_<language>.png".
TEST(PageEditScreens, DialogsFromTheWindowInBothLanguages) {
  const QString shots = QString::fromLocal8Bit(qgetenv("KX_SCREENSHOTS"));
  if (!shots.isEmpty()) QDir().mkpath(shots);
  const QString file = QString::fromLocal8Bit(std::getenv("KX_TEST_ROOT")) + "/screens.jpg";
  ASSERT_TRUE(writePicture(file, sheetOnBed(), 200));
  for (const char* language : {"english", "chinese"}) {
    SCOPED_TRACE(language);
    const Translators translators(language);
    MainWindow window(language);
    window.show();
    ASSERT_EQ(window.findChild<KxImgThumb*>("m_thumb")->addItems({file}, true), 0);
    const auto save = [&](QWidget* widget, const char* what) {
      if (!shots.isEmpty()) {
        EXPECT_TRUE(widget->grab().save(QStringLiteral("%1/window_%2_%3.png").arg(shots, what, language)));
      }
    };
    struct Command {
      const char* action;
      const char* shot;
    };
    for (const Command& command :
         {Command{"act_adjust", "adjust"}, Command{"act_autoCrop", "autoCrop"}, Command{"act_imageEdit", "imageEditor"},
          Command{"act_Export", "export"}, Command{"act_multiRotate", "multiRotate"},
          Command{"act_imageInfo", "imageInfo"}}) {
      apptest::onNextModal([&](QWidget* dialog) {
        if (auto* preview = dialog->findChild<QCheckBox*>("cbtn_preview")) preview->setChecked(true);
        QCoreApplication::processEvents();
        save(dialog, command.shot);
        qobject_cast<QDialog*>(dialog)->reject();
      });
      auto* action = window.findChild<QAction*>(command.action);
      ASSERT_TRUE(action->isEnabled()) << command.action;
      action->trigger();
      EXPECT_TRUE(apptest::modalsAnswered());
    }
    auto* panel = window.findChild<QWidget*>("m_sideBar");
    window.findChild<QPushButton*>("m_pbtn_push")->click();
    ASSERT_TRUE(thumbtest::waitFor([&] { return panel->x() == window.width() - panel->width(); }));
    save(&window, "sidePanel");
  }
}

}  // namespace
