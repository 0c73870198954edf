// The fallback windows, reached through their maker when the settings
// interface lacks show_setting_ui and show_progress_ui: what the driver
// object makes, shows and deletes, the events the windows report, and the
// object's own scheme store that the settings window edits. The windows are
// recording fakes; the device is emulated.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "binding_harness.h"
#include "fallback_dialogs.h"
#include "headless_dialogs.h"
#include "sane_config_schm.h"
#include "sane_ex.h"
#include "scanner.h"
#include "scanner_cfg.h"
#include "twain_ui_binding.h"

extern "C" int initialize(int);
extern "C" int uninitialize(int);
extern "C" int open_scanner(int device_id, ISaneInvoker** out, bool show_error);
extern "C" bool is_scanner_online(int device_id);

namespace {

class bound_library : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(initialize(0), 0); }
  void TearDown() override { uninitialize(0); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new bound_library);

auto* const setting_handle = reinterpret_cast<host_window_handle>(0x5E77);
auto* const parent_window = reinterpret_cast<host_window_handle>(0xABC);
auto* const host_window = reinterpret_cast<host_window_handle>(0x4057);

class fake_dialogs;

class fake_setting : public fallback_setting_window {
 public:
  explicit fake_setting(fake_dialogs& maker) : maker_(maker) {}
  ~fake_setting() override;
  void set_event_function(fallback_dialog_event fn, scanner* context) override {
    fn_ = fn;
    context_ = context;
  }
  void set_config(gb::scanner_cfg* store, const std::string& path, scanner* object, unsigned char* options_changed,
                  fallback_scheme_function apply) override {
    this->store = store;
    this->path = path;
    this->object = object;
    this->options_changed = options_changed;
    this->apply = apply;
  }
  void show() override { shown = true; }
  host_window_handle window() const override { return setting_handle; }
  bool visible() const override { return shown; }
  // As a window does: the event function last, since it may delete us.
  int report(int event) { return fn_(event, context_); }

  gb::scanner_cfg* store = nullptr;
  std::string path;
  scanner* object = nullptr;
  unsigned char* options_changed = nullptr;
  fallback_scheme_function apply = nullptr;
  bool shown = false;

 private:
  fake_dialogs& maker_;
  fallback_dialog_event fn_ = nullptr;
  scanner* context_ = nullptr;
};

// What a progress window saw of the scan. The scan thread may delete a window
// that cannot take the end of the scan, so the test reads this record, which
// outlives the window.
struct progress_seen {
  bool wait_finished() {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(60), [&] { return finished; });
  }
  int get(const int& counter) {
    std::lock_guard<std::mutex> hold(lock);
    return counter;
  }

  std::mutex lock;
  std::condition_variable changed;
  bool accept_finish = true;
  int started = 0, received = 0, transferred = 0;
  bool finished = false, finish_failed = false;
  std::string finish_text;
};

// Its scan calls come on the driver's event thread.
class fake_progress : public fallback_progress_window {
 public:
  fake_progress(fake_dialogs& maker, host_window_handle owner) : owner(owner), maker_(maker) {}
  ~fake_progress() override;
  void set_event_function(fallback_dialog_event fn, scanner* context) override {
    fn_ = fn;
    context_ = context;
  }
  void show() override { shown = true; }
  void scanning_started() override { count(seen->started); }
  void image_transferred() override { count(seen->transferred); }
  void image_received() override { count(seen->received); }
  bool scan_finished(const std::string& text, bool failed) override {
    std::lock_guard<std::mutex> hold(seen->lock);
    seen->finished = true;
    seen->finish_text = text;
    seen->finish_failed = failed;
    seen->changed.notify_all();
    return seen->accept_finish;
  }
  int report(int event) { return fn_(event, context_); }

  const host_window_handle owner;
  bool shown = false;
  const std::shared_ptr<progress_seen> seen = std::make_shared<progress_seen>();

 private:
  void count(int& counter) {
    std::lock_guard<std::mutex> hold(seen->lock);
    ++counter;
  }
  fake_dialogs& maker_;
  fallback_dialog_event fn_ = nullptr;
  scanner* context_ = nullptr;
};

// Keeps a pointer to the live window of each kind and counts deletions.
class fake_dialogs : public fallback_dialogs {
 public:
  std::unique_ptr<fallback_setting_window> make_setting(host_window_handle parent, const sane_api_table* api,
                                                        SANE_Handle handle, bool with_scan,
                                                        const std::string& device_name) override {
    made_parent = parent;
    made_api = api;
    made_handle = handle;
    made_with_scan = with_scan;
    made_name = device_name;
    auto window = std::make_unique<fake_setting>(*this);
    setting = window.get();
    return window;
  }
  std::unique_ptr<fallback_progress_window> make_progress(host_window_handle owner) override {
    auto window = std::make_unique<fake_progress>(*this, owner);
    progress = window.get();
    return window;
  }
  bool is_window(host_window_handle window) override { return window == parent_window; }
  host_window_handle find_host_window() override { return host_window; }
  void message_box(host_window_handle owner, const std::string& text, const std::string&, int) override {
    boxes.emplace_back(owner, text);
  }

  host_window_handle made_parent = nullptr;
  const sane_api_table* made_api = nullptr;
  SANE_Handle made_handle = nullptr;
  bool made_with_scan = false;
  std::string made_name;
  fake_setting* setting = nullptr;
  fake_progress* progress = nullptr;
  int settings_deleted = 0, progress_deleted = 0;
  std::vector<std::pair<host_window_handle, std::string>> boxes;
};

fake_setting::~fake_setting() {
  ++maker_.settings_deleted;
  if (maker_.setting == this) maker_.setting = nullptr;
}

fake_progress::~fake_progress() {
  ++maker_.progress_deleted;
  if (maker_.progress == this) maker_.progress = nullptr;
}

class events_seen {
 public:
  static int handler(int event, void* param) {
    auto* self = static_cast<events_seen*>(param);
    std::lock_guard<std::mutex> lock(self->lock_);
    self->events_.push_back(event);
    self->arrived_.notify_all();
    return 0x77;
  }
  // Events raised from the scan thread may still be on their way when the
  // window has seen the end, so a taker can wait for the number it expects.
  std::vector<int> take(size_t expected = 0) {
    std::unique_lock<std::mutex> lock(lock_);
    arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return events_.size() >= expected; });
    return std::move(events_);
  }

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<int> events_;
};

class FallbackWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    set_twain_ui_for_test(twain_ui_binding{});
    set_fallback_dialog_maker(&dialogs);
    ASSERT_TRUE(kxsim::plug(harness::fremo_device("fremo1", 2, 2)));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!is_scanner_online(id)) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the driver never listed the device";
      std::this_thread::yield();
    }
    open();
  }
  void TearDown() override {
    if (device) device->release();
    set_fallback_dialog_maker(nullptr);
    kxsim::reset();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (is_scanner_online(id) && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  }
  void open() {
    ASSERT_EQ(open_scanner(id, &device, false), 0);
    device->set_event_callback(&events_seen::handler, &events);
  }
  int resolution() {
    int current = -1;
    device->get_value(
        SANE_OPT_ID_RESOLUTION,
        [](const void* value, unsigned flags, unsigned, void* param) {
          if (flags & SANE_REPORT_CURRENT) *static_cast<int*>(param) = *static_cast<const int*>(value);
          return true;
        },
        &current);
    return current;
  }

  int id = harness::device_id(harness::ds500);
  ISaneInvoker* device = nullptr;
  fake_dialogs dialogs;
  events_seen events;
};

TEST_F(FallbackWindows, SettingsWindowStandsInAndReportsScanAndClose) {
  EXPECT_TRUE(device->ui_supported());
  ASSERT_TRUE(device->ui_show_setting(parent_window, true, true));
  ASSERT_NE(dialogs.setting, nullptr);
  EXPECT_EQ(dialogs.made_parent, parent_window);
  ASSERT_NE(dialogs.made_api, nullptr);
  EXPECT_EQ(dialogs.made_api->control_option_ex, &sane_rysane_control_option_ex);
  EXPECT_NE(dialogs.made_handle, nullptr);
  EXPECT_TRUE(dialogs.made_with_scan);
  EXPECT_FALSE(dialogs.made_name.empty());
  EXPECT_EQ(dialogs.made_name.find(" - "), std::string::npos);

  fake_setting& setting = *dialogs.setting;
  EXPECT_TRUE(setting.shown);
  EXPECT_NE(setting.store, nullptr);
  EXPECT_EQ(setting.path, std::string(getenv("XDG_DATA_HOME")) + "/DornellScan/config/" + dialogs.made_name + ".cfg");
  EXPECT_EQ(setting.object, static_cast<scanner*>(device));
  ASSERT_NE(setting.options_changed, nullptr);
  // The window lowers the flag; any write through the object raises it.
  *setting.options_changed = 0;
  int dpi = 300;
  EXPECT_EQ(device->set_value(SANE_OPT_ID_RESOLUTION, &dpi), 0);
  EXPECT_EQ(*setting.options_changed, 1);
  // The progress window for the coming scan waits, unshown, over the settings.
  ASSERT_NE(dialogs.progress, nullptr);
  EXPECT_EQ(dialogs.progress->owner, setting_handle);
  EXPECT_FALSE(dialogs.progress->shown);

  EXPECT_EQ(setting.report(SCANNER_EVENT_UI_SCAN), 0x77);
  EXPECT_EQ(events.take(), std::vector<int>{SCANNER_EVENT_UI_SCAN});
  EXPECT_EQ(dialogs.settings_deleted, 0);
  EXPECT_EQ(setting.report(SCANNER_EVENT_UI_CLOSE_SETTING), 0x77);
  EXPECT_EQ(events.take(), std::vector<int>{SCANNER_EVENT_UI_CLOSE_SETTING});
  EXPECT_EQ(dialogs.settings_deleted, 1);
  EXPECT_NE(dialogs.progress, nullptr);

  device->ui_hide();
  EXPECT_EQ(dialogs.progress, nullptr);
}

// The progress window is owned by a shown settings window, else by a parent
// that is a window, else by the host window found in the process.
TEST_F(FallbackWindows, ProgressWindowOwnerAndCancel) {
  ASSERT_TRUE(device->ui_show_setting(nullptr, false, false));
  EXPECT_EQ(dialogs.progress, nullptr);
  ASSERT_TRUE(device->ui_show_progress(parent_window, true));
  ASSERT_NE(dialogs.progress, nullptr);
  EXPECT_EQ(dialogs.progress->owner, setting_handle);
  EXPECT_TRUE(dialogs.progress->shown);
  dialogs.setting->report(SCANNER_EVENT_UI_CLOSE_SETTING);

  ASSERT_TRUE(device->ui_show_progress(parent_window, true));
  EXPECT_EQ(dialogs.progress_deleted, 1) << "the earlier window is replaced";
  EXPECT_EQ(dialogs.progress->owner, parent_window);
  ASSERT_TRUE(device->ui_show_progress(nullptr, true));
  EXPECT_EQ(dialogs.progress->owner, host_window);

  events.take();
  dialogs.progress->report(SCANNER_EVENT_UI_CANCEL_SCAN);
  EXPECT_EQ(dialogs.progress, nullptr);
  EXPECT_EQ(events.take(), std::vector<int>{SCANNER_EVENT_UI_CANCEL_SCAN});

  ASSERT_TRUE(device->ui_show_progress(nullptr, false));
  EXPECT_EQ(dialogs.progress, nullptr) << "no indicator, no window";
}

// With the window open the end of the scan goes to it; the data source
// learns it when the window closes, or at once when the window can no longer
// take the end.
class FallbackWindowsScan : public FallbackWindows, public ::testing::WithParamInterface<bool> {};

TEST_P(FallbackWindowsScan, ScanEndsForTheDataSourceWhenTheWindowCloses) {
  const bool window_takes_end = GetParam();
  ASSERT_TRUE(device->ui_show_progress(nullptr, true));
  fake_progress& window = *dialogs.progress;
  const std::shared_ptr<progress_seen> seen = window.seen;
  seen->accept_finish = window_takes_end;
  ASSERT_EQ(device->start(), 0);
  ASSERT_TRUE(seen->wait_finished());
  EXPECT_FALSE(seen->finish_failed);
  EXPECT_EQ(seen->get(seen->started), 1);
  EXPECT_EQ(seen->get(seen->received), 4);
  IScanImg* img = device->take_image(TRANSFER_NATIVE);
  ASSERT_NE(img, nullptr);
  device->image_transferred(img);
  img->release();
  if (window_takes_end) {
    EXPECT_EQ(seen->get(seen->transferred), 1);
    EXPECT_EQ(events.take(), std::vector<int>{SCANNER_EVENT_WORKING});
    window.report(SCANNER_EVENT_UI_CLOSE_INDICATOR);
    EXPECT_EQ(events.take(), std::vector<int>{SCANNER_EVENT_UI_CLOSE_INDICATOR});
  } else {
    EXPECT_EQ(events.take(2), (std::vector<int>{SCANNER_EVENT_WORKING, SCANNER_EVENT_UI_CLOSE_INDICATOR}));
  }
  EXPECT_EQ(dialogs.progress, nullptr);
  EXPECT_EQ(device->wait_image(-1), 4);
}

INSTANTIATE_TEST_SUITE_P(WindowTakesTheEnd, FallbackWindowsScan, ::testing::Bool());

// The settings window saves a scheme into the object's own store; the
// object applies the store's current scheme at every open, and the window's
// scheme function applies one at once.
TEST_F(FallbackWindows, OwnSchemeStoreIsAppliedAtOpen) {
  ASSERT_TRUE(device->ui_show_setting(nullptr, false, false));
  fake_setting& setting = *dialogs.setting;
  EXPECT_EQ(resolution(), 200);
  gb::sane_config_schm* scheme = setting.store->create_scheme();
  const int32_t dpi = 300;
  scheme->config_changed("resolution", &dpi, sizeof(dpi), false);
  ASSERT_TRUE(setting.store->add_scheme(scheme, "three hundred"));
  ASSERT_TRUE(setting.store->select_scheme("three hundred"));
  ASSERT_EQ(setting.store->save(setting.path.c_str()), 0);
  setting.apply(scheme, setting.object);
  EXPECT_EQ(resolution(), 300);
  setting.apply(nullptr, setting.object);
  EXPECT_EQ(resolution(), 200) << "no scheme: the defaults";
  scheme->release();
  const std::string path = setting.path;

  device->release();
  device = nullptr;
  open();
  EXPECT_EQ(resolution(), 300);
  unlink(path.c_str());
}

// Without a display the windows are headless: the settings window reports
// "closed" at once, the progress window "closed" at the end of the scan,
// after the delay a window waits for when the scan went well, else at once.
struct headless_events {
  static int on_event(int event, scanner* context) {
    auto* self = reinterpret_cast<headless_events*>(context);
    std::lock_guard<std::mutex> hold(self->lock);
    self->seen.emplace_back(event, std::chrono::steady_clock::now());
    self->changed.notify_all();
    return 0;
  }
  // Waits until expected events arrived or the limit passed.
  std::vector<std::pair<int, std::chrono::steady_clock::time_point>> take(size_t expected,
                                                                          std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, limit, [&] { return seen.size() >= expected; });
    return seen;
  }
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<int, std::chrono::steady_clock::time_point>> seen;
};

TEST(HeadlessWindows, SettingsCloseAtOnceAndProgressAtTheEndOfTheScan) {
  fallback_dialogs* maker = headless_dialog_maker();
  EXPECT_FALSE(maker->is_window(parent_window));
  EXPECT_EQ(maker->find_host_window(), nullptr);
  {
    headless_events events;
    auto setting = maker->make_setting(nullptr, nullptr, nullptr, true, "DS-500");
    setting->set_event_function(&headless_events::on_event, reinterpret_cast<scanner*>(&events));
    EXPECT_FALSE(setting->visible());
    setting->show();
    const auto seen = events.take(1, std::chrono::seconds(30));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, SCANNER_EVENT_UI_CLOSE_SETTING);
  }
  const struct {
    bool failed;
    bool before_delay;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    headless_events events;
    auto progress = maker->make_progress(nullptr);
    progress->set_event_function(&headless_events::on_event, reinterpret_cast<scanner*>(&events));
    progress->show();
    progress->scanning_started();
    progress->image_received();
    progress->image_transferred();
    const auto ended = std::chrono::steady_clock::now();
    ASSERT_TRUE(progress->scan_finished(c.failed ? "paper jam" : "", c.failed));
    const auto seen = events.take(1, std::chrono::seconds(30));
    ASSERT_EQ(seen.size(), 1u) << c.failed;
    EXPECT_EQ(seen[0].first, SCANNER_EVENT_UI_CLOSE_INDICATOR);
    EXPECT_EQ(seen[0].second - ended < headless_close_delay, c.before_delay) << c.failed;
  }
  // A window that goes away before its delay reports nothing.
  headless_events events;
  auto progress = maker->make_progress(nullptr);
  progress->set_event_function(&headless_events::on_event, reinterpret_cast<scanner*>(&events));
  ASSERT_TRUE(progress->scan_finished("", false));
  progress.reset();
  EXPECT_TRUE(events.take(1, headless_close_delay + std::chrono::milliseconds(500)).empty());
}

}  // namespace
