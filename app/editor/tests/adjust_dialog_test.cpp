// Tests of the brightness, contrast and gamma dialog: the controls' coupling, previews, "Apply to image", cancel and what OK stores.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include "config/app_config.h"
#include "dialogs/tests/config_file.h"
#include "editor/Dialog_ImgProc_Adjust.h"
#include "editor/page_adjust.h"
#include "editor_test_util.h"
#include "modal_driver.h"
#include "views/KxImgView.h"

namespace {

using namespace edittest;

// Drives the real dialog through its named child widgets and compares pixels with what
// adjustedCopy yields for the same settings. ShownPage plays the receiver of applyToImage and
// counts what arrives, while viewBytes reads the previews. Tests that run the dialog modally
// register their clicks before exec, because exec blocks until the dialog ends. The fixture starts
// from a removed configuration, so the check boxes begin at their defaults unless a test stores a
// value before building the dialog.
template <typename T>
T* child(QWidget& parent, const char* name) {
  T* found = parent.findChild<T*>(name);
  EXPECT_TRUE(found) << name;
  return found;
}

// The main window's part: whatever applyToImage sends is shown as the page;
// when the dialog ends, the after image (accepted) or the before image
// (rejected) is put back.
struct ShownPage {
  // The connection captures this, so the object must stay where it is and outlive the dialog's
  // last emission; the tests declare it after the dialog and never copy it.
  explicit ShownPage(Dialog_ImgProc_Adjust& dialog) {
    QObject::connect(&dialog, &Dialog_ImgProc_Adjust::applyToImage,
                     [this](KxImage image) { show(image); });
  }
  void show(KxImage image) {
    bytes = image ? pixelBytes(image) : QByteArray();
    ++shown;
  }
  QByteArray bytes;
  // Counts null images too, so zero proves that no signal came at all.
  int shown = 0;
};

// Pixels of the image a preview view holds, empty when it has none. The handle is only borrowed
// and not destroyed here. It works with the preview boxes hidden as well.
QByteArray viewBytes(QWidget& dialog, const char* name) {
  KxImage image = nullptr;
  child<KxImgView>(dialog, name)->getImage(&image);
  return image ? pixelBytes(image) : QByteArray();
}

class Adjust : public ::testing::Test {
 protected:
  // Keeps settings stored by an accepted dialog in one test from reaching the next.
  void SetUp() override { dialogtest::removeConfig(); }
  // Wider than the 1024 pixels a preview is limited to, so a result wrongly made from the preview
  // copy would differ in size.
  ImagePtr page = samplePage(1500, 900);
};

TEST_F(Adjust, FirstRunShowsDefaultsWithoutPreviewAndSendsNothing) {
  Dialog_ImgProc_Adjust dialog(page.get());
  ShownPage main(dialog);
  EXPECT_FALSE(child<QCheckBox>(dialog, "cbtn_preview")->isChecked());
  EXPECT_FALSE(child<QCheckBox>(dialog, "cbtn_applyImg")->isChecked());
  // isHidden rather than isVisible: the dialog itself is never shown here, so isVisible would be
  // false for its children in either state.
  EXPECT_TRUE(child<QGroupBox>(dialog, "gbox_before")->isHidden());
  EXPECT_TRUE(child<QGroupBox>(dialog, "gbox_after")->isHidden());
  EXPECT_EQ(child<QVBoxLayout>(dialog, "verticalLayout")->stretch(1), 0);
  EXPECT_EQ(child<QSpinBox>(dialog, "spin_brightness")->value(), 0);
  EXPECT_EQ(child<QSpinBox>(dialog, "spin_contrast")->value(), 0);
  EXPECT_EQ(child<QDoubleSpinBox>(dialog, "dspin_gamma")->value(), 1.0);
  EXPECT_EQ(child<QSlider>(dialog, "slider_gamma")->value(), 100);
  EXPECT_EQ(dialog.windowFlags() & Qt::WindowContextHelpButtonHint, 0);

  child<QCheckBox>(dialog, "cbtn_preview")->setChecked(true);
  EXPECT_FALSE(child<QGroupBox>(dialog, "gbox_before")->isHidden());
  EXPECT_EQ(child<QVBoxLayout>(dialog, "verticalLayout")->stretch(1), 1);
  child<QSpinBox>(dialog, "spin_brightness")->setValue(60);
  EXPECT_EQ(main.shown, 0);  // without "Apply to image" the page waits for OK
}

TEST_F(Adjust, GammaTypedAs029PutsTheSliderAt29AndSlidersMoveTheBoxes) {
  Dialog_ImgProc_Adjust dialog(page.get());
  auto* gamma = child<QDoubleSpinBox>(dialog, "dspin_gamma");
  // Selected so that the typing replaces the old text instead of adding to it.
  gamma->selectAll();
  QTest::keyClicks(gamma, "0.29");
  EXPECT_DOUBLE_EQ(gamma->value(), 0.29);
  // The box value times 100 lies just below 29, so this fails if the slider position is truncated
  // to 28.
  EXPECT_EQ(child<QSlider>(dialog, "slider_gamma")->value(), 29);
  child<QSlider>(dialog, "slider_gamma")->setValue(250);
  EXPECT_DOUBLE_EQ(gamma->value(), 2.5);
  child<QSlider>(dialog, "slider_brightness")->setValue(-40);
  EXPECT_EQ(child<QSpinBox>(dialog, "spin_brightness")->value(), -40);
  child<QSlider>(dialog, "slider_contrast")->setValue(17);
  EXPECT_EQ(child<QSpinBox>(dialog, "spin_contrast")->value(), 17);
}

TEST_F(Adjust, ApplyShowsTheAdjustmentAtOnceAndCancelRestoresThePage) {
  // Stored before the dialog is built, so that it opens with the box checked.
  setConfigBool("adjust", "applyImg", true);
  const QByteArray original = pixelBytes(page.get());
  Dialog_ImgProc_Adjust dialog(page.get());
  ShownPage main(dialog);
  EXPECT_TRUE(child<QCheckBox>(dialog, "cbtn_applyImg")->isChecked());

  child<QSpinBox>(dialog, "spin_brightness")->setValue(50);
  child<QDoubleSpinBox>(dialog, "dspin_gamma")->setValue(1.4);
  // Computed in one pass from the untouched page. Equality therefore also shows that the gamma
  // change was not applied on top of pixels already brightened.
  OwnedImage expected = adjustedCopy(page.get(), 50, 0, 1.4);
  EXPECT_EQ(main.bytes, pixelBytes(expected.get()));  // the whole page, adjusted
  child<QCheckBox>(dialog, "cbtn_applyImg")->setChecked(false);
  EXPECT_EQ(main.bytes, original);
  child<QCheckBox>(dialog, "cbtn_applyImg")->setChecked(true);
  EXPECT_EQ(main.bytes, pixelBytes(expected.get()));

  // Registered first because exec does not return until the dialog is closed.
  apptest::onNextModal([&](QWidget*) { apptest::clickButton(&dialog, QDialogButtonBox::RejectRole); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_TRUE(apptest::modalsAnswered());
  // Does what the main window does after a rejection: it puts the before image back.
  main.show(dialog.getBeforeImage());
  EXPECT_EQ(main.bytes, original);
}

TEST_F(Adjust, OkGivesTheWholePageAdjustedAndStoresTheCheckBoxes) {
  const QByteArray configBefore = dialogtest::configBytes();
  {
    Dialog_ImgProc_Adjust dialog(page.get());
    child<QCheckBox>(dialog, "cbtn_preview")->setChecked(true);
    apptest::onNextModal([&](QWidget*) { apptest::clickButton(&dialog, QDialogButtonBox::RejectRole); });
    dialog.exec();
    EXPECT_EQ(dialogtest::configBytes(), configBefore);  // stored only when accepted
  }
  // A fresh dialog on the same page, since the rejected one must have left nothing behind.
  Dialog_ImgProc_Adjust dialog(page.get());
  ShownPage main(dialog);
  apptest::onNextModal([&](QWidget*) {
    child<QCheckBox>(dialog, "cbtn_preview")->setChecked(true);
    child<QSpinBox>(dialog, "spin_contrast")->setValue(-30);
    apptest::clickButton(&dialog, QDialogButtonBox::AcceptRole);
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(apptest::modalsAnswered());
  // "Apply to image" is off, so even accepting sends nothing; the result is fetched with
  // getAfterImage.
  EXPECT_EQ(main.shown, 0);
  KxImage after = dialog.getAfterImage();
  ASSERT_TRUE(after);
  // The full page size, not the 1024 pixels of the preview.
  EXPECT_EQ(infoOf(after).width, 1500u);
  EXPECT_EQ(infoOf(after).height, 900u);
  OwnedImage expected = adjustedCopy(page.get(), 0, -30, 1.0);
  EXPECT_EQ(pixelBytes(after), pixelBytes(expected.get()));
  // Each fallback is the opposite of the expected value, so a key that was never stored fails the
  // check.
  EXPECT_TRUE(getConfigBool("adjust", "preview", false));
  EXPECT_FALSE(getConfigBool("adjust", "applyImg", true));
}

TEST_F(Adjust, PreviewsWorkOnAScaledCopyAndRestoreDefaultsUndoesTheAdjustment) {
  ImagePtr big = samplePage(3000, 2000);
  Dialog_ImgProc_Adjust dialog(big.get());
  const QByteArray before = viewBytes(dialog, "view_before");
  KxImage shown = nullptr;
  child<KxImgView>(dialog, "view_before")->getImage(&shown);
  // 3000 is reduced to 1024, and 2000 * 1024 / 3000 = 682.67 rounds to 683.
  EXPECT_EQ(infoOf(shown).width, 1024u);
  EXPECT_EQ(infoOf(shown).height, 683u);
  // With all controls at their defaults the adjustment must not alter a single pixel.
  EXPECT_EQ(viewBytes(dialog, "view_after"), before);

  child<QSpinBox>(dialog, "spin_brightness")->setValue(-80);
  child<QSpinBox>(dialog, "spin_contrast")->setValue(20);
  EXPECT_NE(viewBytes(dialog, "view_after"), before);
  EXPECT_EQ(viewBytes(dialog, "view_before"), before);

  QPushButton* restore = child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::RestoreDefaults);
  QTest::mouseClick(restore, Qt::LeftButton);
  EXPECT_EQ(child<QSpinBox>(dialog, "spin_brightness")->value(), 0);
  EXPECT_EQ(child<QSpinBox>(dialog, "spin_contrast")->value(), 0);
  // Compares the text, to check the two decimals shown as well as the value.
  EXPECT_EQ(child<QDoubleSpinBox>(dialog, "dspin_gamma")->text(), "1.00");
  // Exact equality shows that the preview is made anew from the unadjusted copy; undoing -80 on
  // changed pixels could not restore values that had been clipped at black.
  EXPECT_EQ(viewBytes(dialog, "view_after"), before);
  EXPECT_EQ(pixelBytes(dialog.getAfterImage()), pixelBytes(big.get()));
}

TEST(AdjustScreens, InEachLanguage) {
  // This test does not use the fixture, so it sets the preview option itself to have the preview
  // boxes in the picture.
  setConfigBool("adjust", "preview", true);
  ImagePtr page = samplePage(1240, 1754);
  for (const char* language : {"english", "chinese"})
    EXPECT_TRUE(screenshot("Dialog_ImgProc_Adjust", language, [&] {
      // Built inside the callback, so each language gets a dialog of its own, with settings that
      // make the two previews differ.
      auto dialog = std::make_unique<Dialog_ImgProc_Adjust>(page.get());
      dialog->findChild<QSpinBox*>("spin_brightness")->setValue(40);
      dialog->findChild<QDoubleSpinBox*>("dspin_gamma")->setValue(0.6);
      return dialog;
    }));
  // Must exist before the dialog is built and stay in scope until the button text is read.
  Translators chinese("chinese");
  Dialog_ImgProc_Adjust dialog(page.get());
  EXPECT_EQ(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->text(),
            QStringLiteral("确定"));
}

}  // namespace
