// The library as the SANE library loads it, under the data source's use:
// the SANE library bound by name over an emulated scanner shows our progress
// window during a scan, and the window closes itself after it; the settings
// window over a device the SANE library opened relays its results to the
// caller of the latest show_setting_ui.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <type_traits>
#include <vector>

#include "binding_harness.h"
#include "host_support.h"

namespace {

// The emulated feeder gives four images for two sheets, so the page count, the event and the label
// text are checked against one scan. The order matters: the device is plugged in before
// initialize, and opening it by id waits until it is listed.
TEST(sane_stack, the_progress_window_follows_a_two_sheet_scan_and_closes_itself) {
  harness::binding& b = harness::binding::get();
  ASSERT_TRUE(b.complete()) << dlerror();
  kxsim::reset();
  ASSERT_TRUE(kxsim::plug(harness::fremo_device("fremo1", 3, 2)));
  ASSERT_EQ(0, b.initialize(0));
  const int id = harness::device_id(harness::ds500);
  ASSERT_TRUE(harness::wait_listed(b, id));
  ISaneInvoker* scanner = nullptr;
  ASSERT_EQ(0, b.open_scanner(id, &scanner, false));
  ASSERT_NE(nullptr, QCoreApplication::instance()) << "opening applied the device's scheme and started our GUI";

  harness::event_log events;
  // Registered before start, so the closing event cannot slip past before anyone listens. The log
  // is a local handed over by address, which is why the scanner is released before the test ends.
  scanner->set_event_callback(&harness::event_log::handler, &events);
  ASSERT_TRUE(scanner->ui_show_progress(nullptr, true));
  bool shown = false;
  // Widgets may only be touched on the GUI thread, so the check runs there and hands its answer
  // back through the captured flag, which is read right after on_gui returns.
  host::on_gui([&shown] { shown = host::visible_window("Dialog_progress_ui") != nullptr; });
  EXPECT_TRUE(shown);
  ASSERT_EQ(0, scanner->start());
  int pages = 0;
  // A result of zero or less ends the loop, so the page count is only judged once the scan has
  // nothing more to give.
  while (scanner->wait_image(-1) > 0) {
    // Checked at the first page only, before its image is taken and while further pages are still
    // due.
    if (pages == 0) {
      host::on_gui([&shown] { shown = host::visible_window("Dialog_progress_ui") != nullptr; });
      EXPECT_TRUE(shown) << "shown while the scan runs";
    }
    IScanImg* img = scanner->take_image(TRANSFER_NATIVE);
    ASSERT_NE(nullptr, img);
    img->release();
    scanner->discard_image();
    ++pages;
  }
  EXPECT_EQ(4, pages);
  EXPECT_TRUE(events.wait_for(SCANNER_EVENT_UI_CLOSE_INDICATOR));
  // The event and the disappearance of the window are separate signals, so the window is polled
  // for instead of being checked once after the event.
  EXPECT_TRUE(host::wait_on_gui([] { return host::visible_window("Dialog_progress_ui") == nullptr; }));
  QString total;
  host::on_gui([&total] {
    // topLevelWidgets also lists hidden windows, so the label can still be read after the window
    // has closed. If no such window were left, total would stay empty and the comparison below
    // would fail.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "Dialog_progress_ui") total = w->findChild<QLabel*>("label_totalImgRecived")->text();
  });
  EXPECT_EQ(QString("总计图片扫描数:4"), total);
  scanner->release();
  EXPECT_EQ(0, b.uninitialize(0));
  kxsim::reset();
}

// The SANE library's entry points, as the SANE library hands them to the windows.
sane_api_table api_of(void* library) {
  sane_api_table api{};
  // The slot arrives as a reference to a function pointer, so the reference is stripped to get the
  // type to cast to. A name that dlsym does not find leaves its slot null. The cast accepts any
  // pairing, so the compiler does not notice a name bound to the wrong slot.
  auto bind = [library](const char* name, auto& slot) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
  };
  bind("sane_rysane_get_devices", api.get_devices);
  bind("sane_rysane_open", api.open);
  bind("sane_rysane_close", api.close);
  bind("sane_rysane_get_option_descriptor_ex", api.get_option_descriptor_ex);
  bind("sane_rysane_control_option_ex", api.control_option_ex);
  bind("sane_rysane_get_parameters", api.get_parameters);
  bind("sane_rysane_start", api.start);
  bind("sane_rysane_read", api.read);
  bind("sane_rysane_cancel", api.cancel);
  bind("sane_rysane_set_io_mode", api.set_io_mode);
  bind("sane_rysane_get_select_fd", api.get_select_fd);
  bind("sane_rysane_strstatus", api.strstatus);
  bind("sane_rysane_io_control", api.io_control);
  bind("sane_rysane_init", api.init);
  bind("sane_rysane_exit", api.exit);
  return api;
}

// What one caller's settings callback was told.
struct told {
  // Guards results, as reports can arrive on another thread than the one waiting in the test.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<ui_result> results;
  // The returned function keeps a bare pointer to this object, so the object has to outlive every
  // window that holds the callback.
  ui_result_callback callback() {
    return [this](ui_result r) {
      std::lock_guard<std::mutex> guard(lock);
      results.push_back(r);
      changed.notify_all();
    };
  }
  bool wait_for(ui_result wanted) {
    std::unique_lock<std::mutex> guard(lock);
    // The whole history is searched and nothing is consumed: a report that came before the call
    // counts at once, and a second wait for the same value succeeds immediately. After 20 seconds
    // without it the result is false.
    return changed.wait_for(guard, std::chrono::seconds(20), [&] {
      return std::find(results.begin(), results.end(), wanted) != results.end();
    });
  }
  size_t count() {
    std::lock_guard<std::mutex> guard(lock);
    return results.size();
  }
};

// GUI thread only.
QWidget* settings_window() {
  // The window is recognised by its run-time class name, and hidden ones are passed over, so a
  // closed window that is not yet deleted counts as gone.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && std::string(w->metaObject()->className()) == "kx_settingdialog") return w;
  return nullptr;
}

void click_in_settings(const char* button) {
  host::on_gui([button] {
    QWidget* settings = settings_window();
    // A failed assertion leaves only this lambda; the test itself goes on with the failure
    // recorded.
    ASSERT_NE(nullptr, settings);
    settings->findChild<QPushButton*>(button)->click();
  });
}

TEST(sane_stack, the_settings_window_reports_to_the_latest_caller_and_holds_the_progress_window) {
  harness::binding& b = harness::binding::get();
  ASSERT_TRUE(b.complete()) << dlerror();
  host::library ui;
  ASSERT_TRUE(ui.load()) << dlerror();
  const sane_api_table api = api_of(b.library);
  ASSERT_TRUE(api.init && api.open && api.control_option_ex && api.get_option_descriptor_ex);
  kxsim::reset();
  ASSERT_TRUE(kxsim::plug(harness::fremo_device("fremo1", 3, 1)));
  ASSERT_EQ(SANE_STATUS_GOOD, api.init(nullptr, nullptr));
  const SANE_Device** devices = nullptr;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The device may be listed some time after init, so an empty list, whose first entry is null, is
  // asked for again. The loop ends on an error, on the first device or after 30 seconds.
  while (api.get_devices(&devices, SANE_FALSE) == SANE_STATUS_GOOD && !devices[0] &&
         std::chrono::steady_clock::now() < limit)
    std::this_thread::yield();
  ASSERT_TRUE(devices && devices[0]) << "the emulated scanner is listed";
  // Copied because SANE keeps the device list valid only until the next sane_get_devices or
  // sane_exit.
  const std::string name = devices[0]->name;
  SANE_Handle device = nullptr;
  ASSERT_EQ(SANE_STATUS_GOOD, api.open(name.c_str(), &device));

  told first, second;
  ASSERT_EQ(0, ui.show_setting(device, nullptr, &api, name.c_str(), true, first.callback()));
  ASSERT_TRUE(host::wait_on_gui([] { return settings_window() != nullptr; }));
  click_in_settings("scan");
  EXPECT_TRUE(first.wait_for(UI_RESULT_SCAN)) << "Scan is relayed to the caller";

  // A second request while the window is open keeps the window and takes its reports.
  ASSERT_EQ(0, ui.show_setting(device, nullptr, &api, name.c_str(), true, second.callback()));
  int windows = 0;
  host::on_gui([&windows] {
    for (QWidget* w : QApplication::topLevelWidgets())
      windows += w->isVisible() && std::string(w->metaObject()->className()) == "kx_settingdialog";
  });
  EXPECT_EQ(1, windows);
  // The click goes to the same window as before; only the callback that receives the report has
  // changed.
  click_in_settings("scan");
  EXPECT_TRUE(second.wait_for(UI_RESULT_SCAN));

  // The progress window stands over the settings window, whatever parent the caller names.
  progress_event_callback notify;
  ASSERT_EQ(0, ui.show_progress(nullptr, nullptr, &notify));
  host::on_gui([] {
    QWidget* progress = host::visible_window("Dialog_progress_ui");
    ASSERT_NE(nullptr, progress);
    EXPECT_EQ(settings_window(), progress->parentWidget());
    EXPECT_TRUE(progress->isModal());
  });
  // The progress window is a child of the settings window, and Qt deletes children with their
  // parent, so it is closed on its own first.
  ui.close(UI_CLOSE_PROGRESS);

  click_in_settings("cancel");
  EXPECT_TRUE(second.wait_for(UI_RESULT_CLOSE_SETTING));
  EXPECT_TRUE(host::wait_on_gui([] { return settings_window() == nullptr; }));
  // The one report is the first Scan click. If the second Scan or the closing had also reached
  // this caller, the count would be 2 or 3.
  EXPECT_EQ(1u, first.count()) << "the first caller hears nothing after the second request";
  ui.close(UI_CLOSE_SETTING);
  // The window works through this handle, so the handle is closed only after the window is gone,
  // and before exit ends the library's session.
  api.close(device);
  api.exit();
  kxsim::reset();
}

}  // namespace
