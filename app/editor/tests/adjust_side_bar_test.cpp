// Tests of the adjustment side panel: what each change sends, OK, Cancel and Restore defaults, counted with QSignalSpy.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "editor/Widget_Imgproc_SideBar.h"
#include "editor_test_util.h"

namespace {

using namespace edittest;

// Operates the panel's widgets and checks the signals that come out, their number as well as their
// values. Each test gets a new panel, with one spy on applyToImage and one on finish. The spies
// are declared after the panel because they attach to it while being constructed, and they are
// destroyed before it. Counts run on through a test unless it clears the spy, so most steps
// compare only what followed the last clear.
class SideBar : public ::testing::Test {
 protected:
  template <typename T = QWidget>
  T* child(const char* name) {
    T* found = panel.findChild<T*>(name);
    EXPECT_TRUE(found) << name;
    return found;
  }
  // The settings of an emission: brightness, contrast, gamma x 100, enhance.
  static QList<int> settings(const QList<QVariant>& emission) {
    // Argument 0 is the image and is left out. Gamma is rounded to whole hundredths, so rows can
    // be compared as integers: 0.29 becomes 29.
    return {emission.at(1).toInt(), emission.at(2).toInt(), qRound(emission.at(3).toDouble() * 100),
            emission.at(4).toBool() ? 1 : 0};
  }
  Widget_Imgproc_SideBar panel;
  QSignalSpy applied{&panel, &Widget_Imgproc_SideBar::applyToImage};
  QSignalSpy finished{&panel, &Widget_Imgproc_SideBar::finish};
};

TEST_F(SideBar, BeforeTheFirstPageAChangeSendsANullImage) {
  ASSERT_TRUE(applied.isValid());
  EXPECT_FALSE(child<QPushButton>("pbtn_ok")->isEnabled());
  child<QSpinBox>("spin_brightness")->setValue(12);
  ASSERT_EQ(applied.count(), 1);
  // No page has been set, so the panel has no copy to send, yet the change is still reported.
  EXPECT_EQ(applied.at(0).at(0).value<KxImage>(), nullptr);
  EXPECT_EQ(settings(applied.at(0)), QList<int>({12, 0, 100, 0}));
  panel.setOkButtonEnabled(true);
  EXPECT_TRUE(child<QPushButton>("pbtn_ok")->isEnabled());
}

TEST_F(SideBar, EachControlSendsItsChangeOnceAndGammaTwice) {
  ImagePtr page = samplePage(40, 30);
  panel.setImage(page.get());
  EXPECT_EQ(applied.count(), 0);  // already at the defaults
  // The rows build on each other: each starts from the controls as the previous row left them, so
  // their order matters. The first restore counts brightness, contrast and enhance once each and
  // gamma twice, which makes 5.
  const struct {
    const char* step;
    int emissions;
    QList<int> last;
  } rows[] = {
      {"brightness slider 30", 1, {30, 0, 100, 0}},
      {"contrast box -9", 1, {30, -9, 100, 0}},
      // Typed, the box takes 0.2 and then 0.29: two changes, each sent twice.
      {"gamma typed 0.29", 4, {30, -9, 29, 0}},
      {"gamma slider 150", 2, {30, -9, 150, 0}},
      {"enhance on", 1, {30, -9, 150, 1}},
      {"restore", 5, {0, 0, 100, 0}},  // gamma sends twice
      {"restore", 0, {}},  // at the defaults already
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.step);
    // Leaves only this row's emissions to be counted.
    applied.clear();
    const QString step = row.step;
    if (step.startsWith("brightness")) child<QSlider>("slider_brightness")->setValue(30);
    if (step.startsWith("contrast")) child<QSpinBox>("spin_contrast")->setValue(-9);
    if (step.startsWith("gamma typed")) {
      auto* gamma = child<QDoubleSpinBox>("dspin_gamma");
      gamma->selectAll();
      QTest::keyClicks(gamma, "0.29");
      // The text must survive the trip to the slider and back while it is being typed; a
      // write-back to the box would reformat it after the first digits.
      EXPECT_EQ(gamma->text(), "0.29");
      EXPECT_EQ(child<QSlider>("slider_gamma")->value(), 29);
    }
    // The slider's slot sets the box to 1.5, whose slot sends first; the slider's slot then sends
    // again, hence two emissions.
    if (step.startsWith("gamma slider")) child<QSlider>("slider_gamma")->setValue(150);
    if (step.startsWith("enhance")) child<QCheckBox>("checkBox_enhanceText")->setChecked(true);
    if (step == "restore") QTest::mouseClick(child<QPushButton>("pbtn_restoreDefault"), Qt::LeftButton);
    // Stops the test on a wrong count, since the later rows would start from an unknown state.
    ASSERT_EQ(applied.count(), row.emissions);
    // The second restore sends nothing, and last() on an empty list is not allowed.
    if (row.emissions) {
      EXPECT_EQ(settings(applied.last()), row.last);
    }
  }
}

TEST_F(SideBar, ItSendsItsOwnCopyOfThePage) {
  // Gray rather than the helper's default, to check that the clone keeps the page's type.
  ImagePtr page = samplePage(40, 30, KXBASE_IMGTYPE_GRAY);
  panel.setImage(page.get());
  child<QSpinBox>("spin_brightness")->setValue(5);
  ASSERT_EQ(applied.count(), 1);
  // Belongs to the panel and is valid only until the next setImage, so it is compared before that
  // call.
  const KxImage kept = applied.at(0).at(0).value<KxImage>();
  ASSERT_TRUE(kept);
  EXPECT_NE(kept, page.get());
  EXPECT_EQ(infoOf(kept).type, KXBASE_IMGTYPE_GRAY);
  EXPECT_EQ(pixelBytes(kept), pixelBytes(page.get()));
  // A new page resets the controls, sending the new copy with the defaults.
  ImagePtr next = samplePage(20, 10);
  applied.clear();
  panel.setImage(next.get());
  // Only brightness was away from its default, at 5, so the reset sends once.
  ASSERT_EQ(applied.count(), 1);
  EXPECT_EQ(settings(applied.last()), QList<int>({0, 0, 100, 0}));
  EXPECT_EQ(pixelBytes(applied.last().at(0).value<KxImage>()), pixelBytes(next.get()));
}

TEST_F(SideBar, OkSendsNoResetsAndCancelSendsTheDefaultsBeforeFinishing) {
  ImagePtr page = samplePage(40, 30);
  panel.setImage(page.get());
  // One list for both signals, because two separate spies could not show which came first.
  QStringList order;
  QObject::connect(&panel, &Widget_Imgproc_SideBar::applyToImage,
                   [&](KxImage, int b, int c, double g, bool e) {
                     order << QStringLiteral("apply %1 %2 %3 %4").arg(b).arg(c).arg(g).arg(e);
                   });
  QObject::connect(&panel, &Widget_Imgproc_SideBar::finish,
                   [&](bool ok) { order << QStringLiteral("finish %1").arg(ok); });

  child<QSpinBox>("spin_brightness")->setValue(70);
  child<QCheckBox>("checkBox_enhanceText")->setChecked(true);
  // A click on a disabled button does nothing, and the panel never enables OK by itself.
  panel.setOkButtonEnabled(true);
  order.clear();
  QTest::mouseClick(child<QPushButton>("pbtn_ok"), Qt::LeftButton);
  // Brightness 70 and the enhancement both return to their defaults, but only finish is recorded.
  EXPECT_EQ(order, QStringList({"finish 1"}));
  EXPECT_EQ(child<QSpinBox>("spin_brightness")->value(), 0);
  EXPECT_FALSE(child<QCheckBox>("checkBox_enhanceText")->isChecked());

  // These changes also rely on OK having switched sending on again.
  child<QSpinBox>("spin_contrast")->setValue(-20);
  child<QDoubleSpinBox>("dspin_gamma")->setValue(2.0);
  order.clear();
  QTest::mouseClick(child<QPushButton>("pbtn_cancel"), Qt::LeftButton);
  ASSERT_FALSE(order.isEmpty());
  EXPECT_EQ(order.last(), "finish 0");
  ASSERT_GE(order.size(), 2);
  // Cancel records apply 0 0 2 0 for the contrast, then apply 0 0 1 0 twice for gamma, then finish
  // 0. The entry before the last must therefore hold all the defaults.
  EXPECT_EQ(order.at(order.size() - 2), "apply 0 0 1 0");
  // One from OK and one from Cancel; this spy is never cleared.
  EXPECT_EQ(finished.count(), 2);
}

TEST(SideBarScreens, InEachLanguage) {
  for (const char* language : {"english", "chinese"})
    EXPECT_TRUE(screenshot("Widget_Imgproc_SideBar", language, [] {
      // A new panel for each call, given a fixed size because no layout of a parent window sizes
      // it here.
      auto panel = std::make_unique<Widget_Imgproc_SideBar>();
      panel->resize(255, 422);
      panel->findChild<QSpinBox*>("spin_brightness")->setValue(25);
      return panel;
    }));
}

}  // namespace
