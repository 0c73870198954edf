// Tests of the automatic crop dialog (stored choices, Restore Defaults, examples under the pointer) and of the crop it leads to.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>

#include "config/app_config.h"
#include "dialogs/tests/config_file.h"
#include "editor/Dialog_ImgProc_AutoCrop.h"
#include "editor/page_crop.h"
#include "editor_test_util.h"
#include "modal_driver.h"

namespace {

using namespace edittest;

// Object names must match the dialog's own: a failed lookup reports the missing name but still
// returns null, and the callers use the pointer at once.
template <typename T = QWidget>
T* child(QWidget& parent, const char* name) {
  T* found = parent.findChild<T*>(name);
  EXPECT_TRUE(found) << name;
  return found;
}

// What the controls show: crop, skew, fill, convex, auto colour, advanced, threshold, noise, indent.
QList<int> controls(QWidget& d) {
  // The flags turn into 0 or 1, so a single list comparison covers check boxes, radio buttons and
  // numbers together. The order must stay in step with kDefaults and the literal lists in the
  // tests.
  return {child<QCheckBox>(d, "cbtn_crop")->isChecked(), child<QCheckBox>(d, "cbtn_corrSkew")->isChecked(),
          child<QGroupBox>(d, "gbox_fillBlank")->isChecked(), child<QRadioButton>(d, "rbtn_convex")->isChecked(),
          child<QRadioButton>(d, "rbtn_autoColor")->isChecked(), child<QGroupBox>(d, "gbox_param")->isChecked(),
          child<QSpinBox>(d, "spin_threshold")->value(), child<QSpinBox>(d, "spin_noise")->value(),
          child<QSpinBox>(d, "spin_indent")->value()};
}

// Runs the dialog modally and ends it with the button of the given role. The handler has to be
// registered before exec(), which returns only once the dialog closes; act() therefore works on
// the controls while the modal loop runs, just before the click.
int run(Dialog_ImgProc_AutoCrop& dialog, QDialogButtonBox::ButtonRole role, const std::function<void()>& act) {
  apptest::onNextModal([&](QWidget*) {
    act();
    apptest::clickButton(&dialog, role);
  });
  const int result = dialog.exec();
  EXPECT_TRUE(apptest::modalsAnswered());
  return result;
}

// In the order of controls(): only convex and auto colour are on, with threshold 40, noise 8 and
// indent 5.
const QList<int> kDefaults = {0, 0, 0, 1, 1, 0, 40, 8, 5};

class AutoCrop : public ::testing::Test {
 protected:
  // Stored choices from an earlier test would otherwise show up in a dialog built in the test
  // body.
  void SetUp() override { dialogtest::removeConfig(); }
};

TEST_F(AutoCrop, AFirstRunShowsTheDefaultsAndNoExample) {
  Dialog_ImgProc_AutoCrop dialog;
  EXPECT_EQ(controls(dialog), kDefaults);
  EXPECT_EQ(dialog.windowTitle(), "Image crop");
  // -1 stands for no example, because 0 is already the index of the crop example.
  EXPECT_EQ(dialog.exampleShown(), -1);
  for (const char* label : {"lab_imgBefore", "lab_arrow", "lab_imgAfter"}) {
    EXPECT_TRUE(child<QLabel>(dialog, label)->pixmap(Qt::ReturnByValue).isNull()) << label;
  }
  // Without mouse tracking Qt delivers move events only while a button is held, and the examples
  // have to follow a bare pointer.
  EXPECT_TRUE(dialog.hasMouseTracking());
  EXPECT_EQ(dialog.windowFlags() & Qt::WindowContextHelpButtonHint, 0);
}

TEST_F(AutoCrop, OkStoresEveryKeyAndCancelOrRestoreDefaultsStoreNothing) {
  {
    // The inner scope destroys the first dialog before the stored bytes are read, so the second
    // one can only learn the choices from the config. Apart from crop, which stays 0, each setting
    // gets a value that differs from its default; a key that was not stored would come back as the
    // default and fail the comparison.
    Dialog_ImgProc_AutoCrop dialog;
    EXPECT_EQ(run(dialog, QDialogButtonBox::AcceptRole,
                  [&] {
                    child<QCheckBox>(dialog, "cbtn_corrSkew")->setChecked(true);
                    child<QGroupBox>(dialog, "gbox_fillBlank")->setChecked(true);
                    child<QRadioButton>(dialog, "rbtn_concave")->setChecked(true);
                    child<QRadioButton>(dialog, "rbtn_defaultColor")->setChecked(true);
                    child<QGroupBox>(dialog, "gbox_param")->setChecked(true);
                    child<QSpinBox>(dialog, "spin_threshold")->setValue(70);
                    child<QSpinBox>(dialog, "spin_noise")->setValue(12);
                    child<QSpinBox>(dialog, "spin_indent")->setValue(0);
                  }),
              QDialog::Accepted);
    const AutoCropChoice& c = dialog.choice();
    EXPECT_EQ(QList<int>({c.crop, c.deskew, c.fillBlank, c.convex, c.autoColor, c.useAdvancedParam,
                          c.threshold, c.noise, c.indent}),
              QList<int>({0, 1, 1, 0, 0, 1, 70, 12, 0}));
  }
  // The bytes serve twice: for the search of single keys here, which ignores their order, and as
  // the reference that Cancel must leave unchanged.
  const QByteArray stored = dialogtest::configBytes();
  for (const char* line : {"[autoCrop]", "crop=0", "deskew=1", "fillBlank=1", "convex=0", "autoColor=0",
                           "useAdvancedParam=1", "threshold=70", "noise=12", "indent=0"})
    EXPECT_TRUE(stored.contains(line)) << line;

  Dialog_ImgProc_AutoCrop again;
  EXPECT_EQ(controls(again), QList<int>({0, 1, 1, 0, 0, 1, 70, 12, 0}));
  // Restore Defaults changes the controls only, and Cancel keeps the keys
  // and leaves the result at its initial values.
  EXPECT_EQ(run(again, QDialogButtonBox::RejectRole,
                [&] {
                  // Restore Defaults leaves the dialog open, so the controls can be checked inside
                  // the handler before run() clicks the reject button.
                  QTest::mouseClick(child<QDialogButtonBox>(again, "buttonBox")
                                        ->button(QDialogButtonBox::RestoreDefaults),
                                    Qt::LeftButton);
                  EXPECT_EQ(controls(again), kDefaults);
                }),
            QDialog::Rejected);
  EXPECT_EQ(dialogtest::configBytes(), stored);
  // The config holds deskew=1 and threshold=70 at this point, so false and 40 show that choice()
  // does not simply mirror the stored keys.
  EXPECT_FALSE(again.choice().deskew);
  EXPECT_EQ(again.choice().threshold, 40);
}

TEST_F(AutoCrop, TheNoiseBoxNeverGoesBelowTwo) {
  // The key is written before the dialog is built, because the constructor fills the controls from
  // the config.
  setConfigInt("autoCrop", "noise", 0);
  Dialog_ImgProc_AutoCrop dialog;
  auto* noise = child<QSpinBox>(dialog, "spin_noise");
  EXPECT_EQ(noise->value(), 2);
  // The lower limit holds for later changes too, not just for the loaded value: 1 is raised to 2.
  noise->setValue(1);
  EXPECT_EQ(noise->value(), 2);
  EXPECT_EQ(noise->maximum(), 80);
}

// Adds a visible dialog, since simulated pointer moves need a window that is really on screen.
class Hover : public AutoCrop {
 protected:
  void SetUp() override {
    AutoCrop::SetUp();
    dialog.show();
    // A fatal failure in SetUp() makes the framework skip the test body, so no move is sent to a
    // window that never appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  }
  // A move without buttons through the window system's road: the window
  // hands it to the control under the pointer.
  void moveOver(const char* name, QPoint offset = QPoint(3, 3)) {
    // The event goes to the top-level window, so the offset inside the control is translated to
    // dialog coordinates first. windowHandle() relies on the show() in SetUp().
    QTest::mouseMove(dialog.windowHandle(), child(dialog, name)->mapTo(&dialog, offset));
    QCoreApplication::processEvents();
  }
  // Copies of a pixmap share its cache key, so this tells whether the label still holds the same
  // pixmap, which comparing pixels could not.
  qint64 pictureKey(const char* label) {
    return child<QLabel>(dialog, label)->pixmap(Qt::ReturnByValue).cacheKey();
  }
  // QImage comparison also looks at the format, and a pixmap's image format depends on the
  // platform. Both sides are therefore converted to one format here and in example().
  QImage picture(const char* label) {
    return child<QLabel>(dialog, label)->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  static QImage example(const QString& path) { return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied); }
  Dialog_ImgProc_AutoCrop dialog;
};

TEST_F(Hover, EachOptionShowsItsExamplePair) {
  const QImage blackBefore(":/images/image_rsc/example/example_black_before.png");
  // A missing resource would load as a null image, and two null images compare equal, so the rows
  // below could pass without showing a picture.
  ASSERT_FALSE(blackBefore.isNull());
  const struct {
    const char* over;
    bool fillChecked;
    // The value expected from exampleShown() after the move; with the fill box unchecked,
    // rbtn_convex gives 2 instead of its own 3.
    int example;
    const char* before;
    const char* after;
  } rows[] = {
      {"cbtn_crop", false, 0, "example_black_before", "example_crop_after"},
      {"cbtn_corrSkew", false, 1, "example_deskew_before", "example_deskew_after"},
      {"rbtn_convex", false, 2, "example_black_before", "example_black_after"},  // box unchecked
      {"gbox_fillBlank", false, 2, "example_black_before", "example_black_after"},
      {"rbtn_convex", true, 3, "example_fillblack_before", "example_fillblack_convex"},
      {"rbtn_concave", true, 4, "example_fillblack_before", "example_fillblack_concave"},
      {"rbtn_autoColor", true, 5, "example_fillcolor_before", "example_fillcolor_auto"},
      {"rbtn_defaultColor", true, 6, "example_fillcolor_before", "example_fillcolor_default"},
      {"gbox_fillBlank", true, 6, "example_fillcolor_before", "example_fillcolor_default"},  // 2..6 stays
      {"gbox_param", true, 6, "example_fillcolor_before", "example_fillcolor_default"},      // nothing changes
      {"cbtn_crop", true, 0, "example_black_before", "example_crop_after"},
      {"gbox_fillBlank", true, 2, "example_black_before", "example_black_after"},
  };
  // The rows share one dialog and depend on their order. Over the checked fill box, example 6
  // stays because the row before left it there, while after cbtn_crop has shown 0 the same box
  // gives 2.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.over);
    // Set before the move, because the state of the box decides which example the pointer brings
    // up.
    child<QGroupBox>(dialog, "gbox_fillBlank")->setChecked(row.fillChecked);
    moveOver(row.over);
    EXPECT_EQ(dialog.exampleShown(), row.example);
    const QString folder = ":/images/image_rsc/example/";
    EXPECT_EQ(picture("lab_imgBefore"), example(folder + row.before + ".png"));
    EXPECT_EQ(picture("lab_imgAfter"), example(folder + row.after + ".png"));
    EXPECT_EQ(picture("lab_arrow"), example(folder + "example_arrow.png"));
  }
}

TEST_F(Hover, MovingWithinTheSameOptionKeepsItsPictures) {
  moveOver("cbtn_corrSkew");
  ASSERT_EQ(dialog.exampleShown(), 1);
  // The pixmap's content does not matter, only its key: it stays in the label until the dialog
  // sets a new picture.
  const QPixmap marker(2, 2);
  child<QLabel>(dialog, "lab_imgBefore")->setPixmap(marker);
  // Another offset makes this a real move that still ends on the same check box.
  moveOver("cbtn_corrSkew", QPoint(20, 5));
  EXPECT_EQ(pictureKey("lab_imgBefore"), marker.cacheKey());
  moveOver("cbtn_crop");
  EXPECT_NE(pictureKey("lab_imgBefore"), marker.cacheKey());
}

// Values that differ from the defaults are set while the switches guarding them are off, then the
// same values are tried with the switches on.
TEST(AutoCropParam, TheChoiceDecidesWhichFieldsArePassed) {
  AutoCropChoice deskewOnly;
  deskewOnly.deskew = true;
  deskewOnly.convex = false;
  deskewOnly.autoColor = true;
  deskewOnly.threshold = 99;
  deskewOnly.noise = 30;
  deskewOnly.indent = 17;
  KxImgAutoCropParam p = autoCropParam(deskewOnly);
  // fillBlank is off, so convex stays 1 and fillColor 0 although the choice says false and true.
  // Likewise 99, 30 and 17 give way to 40, 8 and 5 while useAdvancedParam is off.
  EXPECT_EQ(p.convex, 1);
  EXPECT_EQ(p.fillColor, 0);
  EXPECT_EQ(p.threshold, 40.0);
  EXPECT_EQ(p.noise, 8);
  EXPECT_EQ(p.indent, 5);
  EXPECT_EQ(p.normalCrop, 0);
  EXPECT_EQ(p.dispersion, 1);

  // With both switches on, the same five values get through; autoColor = true arrives as fillColor
  // 1.
  AutoCropChoice all = deskewOnly;
  all.fillBlank = true;
  all.useAdvancedParam = true;
  p = autoCropParam(all);
  EXPECT_EQ(p.convex, 0);
  EXPECT_EQ(p.fillColor, 1);
  EXPECT_EQ(p.threshold, 99.0);
  EXPECT_EQ(p.noise, 30);
  EXPECT_EQ(p.indent, 17);

  // A default choice asks for no work, and a null page gives an empty result even when deskew is
  // wanted.
  EXPECT_FALSE(autoCropWanted(AutoCropChoice()));
  EXPECT_FALSE(autoCropPage(nullptr, deskewOnly));
}

// A white sheet with dark lines along its long edges, turned by 'degrees'
// on a black bed, as a 300 dpi RGB page.
ImagePtr turnedSheet(double degrees) {
  QImage bed(1000, 1000, QImage::Format_RGB888);
  bed.fill(Qt::black);
  QPainter painter(&bed);
  painter.setRenderHint(QPainter::Antialiasing);
  // Moving the origin to the centre first makes the sheet turn about its own middle. Its corners
  // lie about 430 pixels from there, so the 500 x 700 sheet fits the bed at any angle.
  painter.translate(500, 500);
  painter.rotate(degrees);
  painter.fillRect(QRectF(-250, -350, 500, 700), Qt::white);
  painter.setPen(QPen(QColor(40, 40, 40), 6));
  for (int y = -300; y <= 300; y += 50) painter.drawLine(QPointF(-200, y), QPointF(200, y));
  // Painting has to be finished before the pixels are read below.
  painter.end();
  ImagePtr page = makeImage(1000, 1000, KXBASE_IMGTYPE_RGB);
  const KxImageInfo info = infoOf(page.get());
  // Rows are copied one at a time because the two images may pad them differently; 3000 is 1000
  // pixels of three bytes.
  for (int y = 0; y < 1000; ++y) memcpy(dataOf(page.get()) + y * info.widthStep, bed.constScanLine(y), 3000);
  KxBase_SetImageDpi(page.get(), 300, 300);
  return page;
}

// The slope of the first text line (dark run) found scanning down the middle
// columns, from two columns 200 pixels apart.
double lineSlope(KxImage image) {
  // The image must have three bytes per pixel. The result is the tangent of the angle, so a 6
  // degree turn gives about 0.105 in size, or some 21 rows over the 200 columns.
  const KxImageInfo info = infoOf(image);
  const uint8_t* data = dataOf(image);
  const auto firstDark = [&](int x) {
    for (uint32_t y = 0; y < info.height; ++y) {
      const uint8_t* p = data + y * info.widthStep + 3 * x;
      if (p[0] > 100) continue;  // black bed or dark line: look for a dark pixel below white
      // Requiring white directly above skips the black bed over the sheet, and y > 0 keeps the
      // first row from reading before the data.
      if (y > 0 && (data + (y - 1) * info.widthStep + 3 * x)[0] > 200) return int(y);
    }
    return -1;
  };
  const int cx = int(info.width) / 2;
  return (firstDark(cx + 100) - firstDark(cx - 100)) / 200.0;
}

TEST(AutoCropPage, DeskewStraightensARotatedSheetAndCropMakesItSmaller) {
  ImagePtr page = turnedSheet(6);
  // Makes sure the input is visibly skewed; otherwise the small slope expected after deskewing
  // would prove nothing.
  ASSERT_GT(std::fabs(lineSlope(page.get())), 0.08);

  AutoCropChoice deskew;
  deskew.deskew = true;
  OwnedImage upright = autoCropPage(page.get(), deskew);
  ASSERT_TRUE(upright);
  KxImageInfo info = infoOf(upright.get());
  EXPECT_EQ(info.width, 1000u);  // without crop: the page's own size
  EXPECT_EQ(info.height, 1000u);
  EXPECT_EQ(info.type, KXBASE_IMGTYPE_RGB);
  // 0.015 allows 3 rows of difference over 200 columns, a little under one degree.
  EXPECT_LT(std::fabs(lineSlope(upright.get())), 0.015);
  uint32_t x = 0, y = 0;
  KxBase_GetImageDpi(upright.get(), &x, &y);
  EXPECT_EQ(x, 300u);
  EXPECT_EQ(y, 300u);

  AutoCropChoice both = deskew;
  both.crop = true;
  OwnedImage cropped = autoCropPage(page.get(), both);
  ASSERT_TRUE(cropped);
  info = infoOf(cropped.get());
  // With the skew removed, the crop should come down to the drawn sheet of 500 x 700, give or take
  // 12 pixels.
  EXPECT_NEAR(int(info.width), 500, 12);
  EXPECT_NEAR(int(info.height), 700, 12);
  EXPECT_LT(std::fabs(lineSlope(cropped.get())), 0.015);
}

TEST(AutoCropScreens, InEachLanguage) {
  dialogtest::removeConfig();
  for (const char* language : {"english", "chinese"})
    EXPECT_TRUE(screenshot("Dialog_ImgProc_AutoCrop", language, [] {
      // Built inside the callback because screenshot() installs the translators first, and the
      // texts are set during construction.
      auto dialog = std::make_unique<Dialog_ImgProc_AutoCrop>();
      dialog->show();
      auto* box = dialog->findChild<QGroupBox*>("gbox_fillBlank");
      box->setChecked(true);
      auto* convex = dialog->findChild<QRadioButton*>("rbtn_concave");
      const QPoint at = convex->mapTo(dialog.get(), QPoint(4, 4));
      // This event goes straight to the dialog in the dialog's own coordinates, so it needs no
      // exposed window. The point lies in rbtn_concave, whose example requires the fill box to be
      // checked beforehand.
      QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(dialog->mapToGlobal(at)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(dialog.get(), &move);
      return dialog;
    }));
  // Each language's texts fit the dialog's largest size.
  for (const char* language : {"english", "chinese"}) {
    // Declared before the dialog, so the translations are in place when it is built and outlive
    // it.
    Translators translators(language);
    Dialog_ImgProc_AutoCrop dialog;
    EXPECT_LE(dialog.minimumSizeHint().width(), 600) << language;
    EXPECT_LE(dialog.minimumSizeHint().height(), 420) << language;
  }
}

}  // namespace
