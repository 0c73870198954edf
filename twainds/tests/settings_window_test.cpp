// The settings window on a display, as a TWAIN application meets it: enabled
// with the interface through our manager, the source shows the settings
// library's window (over the SANE library, the driver and an emulated scanner
// of the family); its Scan starts a scan whose progress window stands over
// it, the pages arrive by native transfer, and closing the window asks the
// application to close the source. Screenshots into the build folder.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <functional>

#include "host_support.h"
#include "page_images.h"
#include "twain_session.h"

namespace {

using namespace ds_test;

using host::on_gui;

bool wait_on_gui(const std::function<bool()>& pred) {
  // A first window on a loaded machine, under a sanitizer, may take its time.
  return QCoreApplication::instance() && host::wait_on_gui(pred, std::chrono::seconds(60));
}

// GUI thread only: the shown top-level window of that class.
QWidget* shown_window(const char* class_name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && std::string(w->metaObject()->className()) == class_name) return w;
  return nullptr;
}

// GUI thread only: the screen's area under the window and its frame, as the X server shows it.
void screenshot(QWidget* window, const std::string& name) {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  const QRect area = window->frameGeometry();
  window->windowHandle()->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
      .save(QString::fromStdString(std::string(KX_SCREENSHOT_DIR) + "/" + name + ".png"));
}

void click(const char* window_class, const char* button) {
  on_gui([&] {
    QWidget* window = shown_window(window_class);
    ASSERT_NE(nullptr, window) << window_class;
    auto* b = window->findChild<QPushButton*>(button);
    ASSERT_NE(nullptr, b) << button;
    b->click();
  });
}

class SettingsWindow : public ::testing::TestWithParam<std::string> {};

TEST_P(SettingsWindow, EnabledWithTheInterfaceItScansAndAsksForTheClose) {
  const std::string family = GetParam();
  const int sheets = 2;
  prepare_environment("");
  setenv("KX_TIME_SCALE", scan_time_scale(family).c_str(), 1);
  kxsim::reset();
  ASSERT_TRUE(kxsim::plug(family_device(family, sheets)));
  session s;
  ASSERT_TRUE(s.loaded());
  ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
  ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();

  ASSERT_EQ(s.enable(true), TWRC_SUCCESS) << s.status();
  ASSERT_TRUE(wait_on_gui([] { return shown_window("kx_settingdialog") != nullptr; })) << "the settings window shows";
  on_gui([&] {
    QWidget* settings = shown_window("kx_settingdialog");
    EXPECT_EQ(QString("scan"), settings->findChild<QPushButton*>("scan")->text().toLower()) << "in English";
    EXPECT_TRUE(settings->findChild<QPushButton*>("scan")->isVisible()) << "enabled to scan: Scan is offered";
    screenshot(settings, "twain_settings_" + family);
  });
  EXPECT_EQ(0u, s.events.count(MSG_XFERREADY)) << "nothing is scanned before Scan";

  click("kx_settingdialog", "scan");
  ASSERT_TRUE(s.events.wait_for(MSG_XFERREADY));
  // The progress window stands over the settings window while pages come.
  on_gui([&] {
    QWidget* settings = shown_window("kx_settingdialog");
    QWidget* progress = shown_window("Dialog_progress_ui");
    ASSERT_NE(nullptr, settings);
    if (!progress) return;  // a short scan may already have closed it
    EXPECT_EQ(settings, progress->parentWidget());
    EXPECT_TRUE(settings->frameGeometry().contains(progress->frameGeometry().center()));
    screenshot(settings, "twain_settings_progress_" + family);
  });

  int pages = 0;
  for (int guard = 0; guard < 4 * sheets; ++guard) {
    TW_HANDLE h = nullptr;
    ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h), TWRC_XFERDONE) << s.status();
    ASSERT_NE(nullptr, h);
    const page p = from_dib(static_cast<uint8_t*>(locked(h)));
    EXPECT_GT(p.width, 1000) << "an A4 page at 200 dpi";
    EXPECT_GT(p.height, 1500);
    s.free_handle(h);
    ++pages;
    TW_PENDINGXFERS pending{};
    ASSERT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
    if (pending.Count == 0) break;
  }
  EXPECT_EQ(2 * sheets, pages) << "both sides of every sheet";
  EXPECT_TRUE(wait_on_gui([] { return shown_window("Dialog_progress_ui") == nullptr; }))
      << "the progress window closes after the scan";
  EXPECT_TRUE(wait_on_gui([] { return shown_window("kx_settingdialog") != nullptr; }))
      << "the settings window stays for the next scan";
  EXPECT_EQ(0u, s.events.count(MSG_CLOSEDSREQ));

  click("kx_settingdialog", "cancel");
  EXPECT_TRUE(s.events.wait_for(MSG_CLOSEDSREQ)) << "closing the window asks the application to close";
  EXPECT_TRUE(wait_on_gui([] { return shown_window("kx_settingdialog") == nullptr; }));
  EXPECT_EQ(s.disable(), TWRC_SUCCESS);
  EXPECT_EQ(s.close_source(), TWRC_SUCCESS);
  kxsim::reset();
}

// One family a process: the driver reads the time scale once.
INSTANTIATE_TEST_SUITE_P(EachFamily, SettingsWindow, ::testing::Values("fremo", "brelo", "cindra"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
