// The SANE library with stand-in settings interface libraries: each test
// binds a copy of the library placed in a folder of its own beside one
// stand-in variant, which the library loads by name from its own folder.
// Which exports the variant lacks decides what the driver object does.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>

#include "binding_harness.h"
#include "test_support.h"
#include "twain_ui_standin/ui_standin_probe.h"

namespace {

// A copy of the SANE library in a folder of its own, with the stand-in
// variant as its "libRyTwainUI.so" ("missing": none). Its dependencies are
// links to the built ones, so the driver and the emulator stay one instance.
struct bound_copy {
  std::string folder;
  harness::binding b;
  SANE_Status (*get_devices)(const SANE_Device***, SANE_Bool) = nullptr;
};

bound_copy* load_copy(const std::string& variant) {
  static std::map<std::string, std::unique_ptr<bound_copy>> copies;
  auto& slot = copies[variant];
  if (slot) return slot.get();
  auto copy = std::make_unique<bound_copy>();
  copy->folder = sane_test::fresh_folder("ui-" + variant);
  const std::string bin = sane_test::program_folder();
  if (DIR* dir = opendir(bin.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The settings interface of each copy is the variant's (or none), never
      // the real one: a copy written through a link would replace it.
      if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos && name != SANE_BINDING_LIBRARY &&
          name != "libRyTwainUI.so") {
        EXPECT_EQ(symlink((bin + name).c_str(), (copy->folder + name).c_str()), 0) << name;
      }
    }
    closedir(dir);
  }
  std::string command = "cp '" + bin + SANE_BINDING_LIBRARY + "' '" + copy->folder + "'";
  if (variant != "missing")
    command += " && cp '" TWAIN_UI_STANDIN_DIR "/" + variant + "/libRyTwainUI.so' '" + copy->folder + "'";
  EXPECT_EQ(system(command.c_str()), 0) << command;
  void* library = dlopen((copy->folder + SANE_BINDING_LIBRARY).c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << dlerror();
  if (!library) return nullptr;
  harness::binding& b = copy->b;
  b.library = library;
  b.initialize = reinterpret_cast<sane_binding_initialize>(dlsym(library, "initialize"));
  b.open_scanner = reinterpret_cast<sane_binding_open_scanner>(dlsym(library, "open_scanner"));
  b.is_scanner_online = reinterpret_cast<sane_binding_is_scanner_online>(dlsym(library, "is_scanner_online"));
  b.uninitialize = reinterpret_cast<sane_binding_uninitialize>(dlsym(library, "uninitialize"));
  b.log_info = reinterpret_cast<sane_binding_log_info>(dlsym(library, "log_info"));
  copy->get_devices = reinterpret_cast<decltype(copy->get_devices)>(dlsym(library, "sane_rysane_get_devices"));
  EXPECT_TRUE(b.complete() && copy->get_devices);
  slot = std::move(copy);
  return slot.get();
}

// Events the data source's handler received, with the thread of each.
class ui_events {
 public:
  static int handler(int event, void* param) {
    auto* self = static_cast<ui_events*>(param);
    std::lock_guard<std::mutex> lock(self->lock_);
    self->seen_.emplace_back(event, std::this_thread::get_id());
    self->changed_.notify_all();
    return 0;
  }
  bool wait_for(int event, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, limit, [&] { return has(event); });
  }
  std::vector<std::pair<int, std::thread::id>> take() {
    std::lock_guard<std::mutex> lock(lock_);
    return std::move(seen_);
  }
  bool seen(int event) {
    std::lock_guard<std::mutex> lock(lock_);
    return has(event);
  }

 private:
  bool has(int event) const {
    for (const auto& e : seen_)
      if (e.first == event) return true;
    return false;
  }
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::pair<int, std::thread::id>> seen_;
};

// Reports a result the way the settings interface does: on its own GUI
// thread, through the callback it was given. The id of that thread.
std::thread::id report(ui_result_callback ui_standin_probe::*which, ui_result value) {
  ui_result_callback callback;
  {
    std::lock_guard<std::mutex> lock(standin_probe().lock);
    callback = standin_probe().*which;
  }
  std::thread::id gui;
  std::thread thread([&] {
    gui = std::this_thread::get_id();
    if (callback) callback(value);
  });
  thread.join();
  return gui;
}

class UiBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    kxsim::reset();
    standin_probe().reset();
  }
  void TearDown() override {
    if (object) object->release();
    if (copy && bound) copy->b.uninitialize(0);
    kxsim::reset();
    standin_probe().reset();
  }

  void bind(const std::string& variant) {
    copy = load_copy(variant);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->b.initialize(0), 0);
    bound = true;
  }
  // Waits until the library lists that many devices.
  bool wait_devices(size_t count) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const SANE_Device** list = nullptr;
      size_t n = 0;
      if (copy->get_devices(&list, SANE_TRUE) == SANE_STATUS_GOOD && list)
        while (list[n]) ++n;
      if (n == count) return true;
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::yield();
    }
  }
  int open() { return copy->b.open_scanner(harness::device_id(harness::ds500), &object, false); }
  void open_one(const std::string& variant, int sheets = 1) {
    ASSERT_TRUE(kxsim::plug(harness::fremo_device("fremo1", 2, sheets)));
    bind(variant);
    ASSERT_TRUE(wait_devices(1));
    ASSERT_EQ(open(), 0);
    ASSERT_NE(object, nullptr);
    object->set_event_callback(&ui_events::handler, &events);
  }
  bool library_loaded() {
    void* module = dlopen((copy->folder + "libRyTwainUI.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module) dlclose(module);
    return module != nullptr;
  }
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> lock(standin_probe().lock);
    return standin_probe().calls;
  }
  void clear_calls() {
    std::lock_guard<std::mutex> lock(standin_probe().lock);
    standin_probe().calls.clear();
  }

  bound_copy* copy = nullptr;
  bool bound = false;
  ISaneInvoker* object = nullptr;
  ui_events events;
};

TEST_F(UiBridge, UninitializeClosesTheInterfaceAndUnloadsIt) {
  bind("full");
  EXPECT_TRUE(library_loaded());
  EXPECT_TRUE(calls().empty());
  copy->b.uninitialize(0);
  bound = false;
  EXPECT_EQ(calls(), std::vector<std::string>{"close_ui(-1)"});
  EXPECT_FALSE(library_loaded());
}

TEST_F(UiBridge, OpenAppliesTheCurrentSchemeThroughTheExtendedEntries) {
  open_one("full");
  ui_standin_probe& probe = standin_probe();
  std::lock_guard<std::mutex> lock(probe.lock);
  EXPECT_NE(probe.applied_device, "");
  EXPECT_NE(probe.applied_handle, nullptr);
  // By fixed id and by name through entries 3 and 4.
  EXPECT_EQ(probe.product_id, harness::ds500);
  EXPECT_EQ(probe.option_by_name, "resolution");
  // Entries 0 to 12 are the library's own entry points, 3 and 4 the extended
  // forms; init and exit stay empty.
  const sane_api_table& t = probe.table;
  const std::pair<const void*, const char*> entries[] = {
      {reinterpret_cast<const void*>(t.get_devices), "sane_rysane_get_devices"},
      {reinterpret_cast<const void*>(t.open), "sane_rysane_open"},
      {reinterpret_cast<const void*>(t.close), "sane_rysane_close"},
      {reinterpret_cast<const void*>(t.get_option_descriptor_ex), "sane_rysane_get_option_descriptor_ex"},
      {reinterpret_cast<const void*>(t.control_option_ex), "sane_rysane_control_option_ex"},
      {reinterpret_cast<const void*>(t.get_parameters), "sane_rysane_get_parameters"},
      {reinterpret_cast<const void*>(t.start), "sane_rysane_start"},
      {reinterpret_cast<const void*>(t.read), "sane_rysane_read"},
      {reinterpret_cast<const void*>(t.cancel), "sane_rysane_cancel"},
      {reinterpret_cast<const void*>(t.set_io_mode), "sane_rysane_set_io_mode"},
      {reinterpret_cast<const void*>(t.get_select_fd), "sane_rysane_get_select_fd"},
      {reinterpret_cast<const void*>(t.strstatus), "sane_rysane_strstatus"},
      {reinterpret_cast<const void*>(t.io_control), "sane_rysane_io_control"}};
  for (const auto& entry : entries) EXPECT_EQ(entry.first, dlsym(copy->b.library, entry.second)) << entry.second;
  EXPECT_EQ(reinterpret_cast<void*>(t.init), nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(t.exit), nullptr);
  // Opening closes what an earlier open showed; the scheme name is given back.
  EXPECT_EQ(probe.calls, (std::vector<std::string>{"close_ui(7)", "apply_current_config", "twain_ui_free"}));
}

// Results of the settings dialog reach the data source on the dialog's thread.
TEST_F(UiBridge, SettingResultsBecomeEventsOnTheInterfaceThread) {
  open_one("full");
  auto* parent = reinterpret_cast<host_window_handle>(0x1234);
  EXPECT_TRUE(object->ui_show_setting(parent, true, false));
  {
    ui_standin_probe& probe = standin_probe();
    std::lock_guard<std::mutex> lock(probe.lock);
    EXPECT_EQ(probe.setting_handle, probe.applied_handle);
    EXPECT_EQ(probe.setting_parent, parent);
    EXPECT_EQ(probe.setting_device, probe.applied_device);
    EXPECT_TRUE(probe.with_scan);
  }
  const struct {
    ui_result result;
    int event;
  } cases[] = {{UI_RESULT_SCAN, SCANNER_EVENT_UI_SCAN},
               {UI_RESULT_CLOSE_SETTING, SCANNER_EVENT_UI_CLOSE_SETTING},
               {UI_RESULT_CLOSE_INDICATOR, SCANNER_EVENT_UI_CLOSE_INDICATOR},
               {UI_RESULT_CANCEL_SCAN, SCANNER_EVENT_UI_CANCEL_SCAN}};
  for (const auto& c : cases) {
    const std::thread::id gui = report(&ui_standin_probe::setting_result, c.result);
    const auto seen = events.take();
    ASSERT_EQ(seen.size(), 1u) << c.result;
    EXPECT_EQ(seen[0].first, c.event);
    EXPECT_EQ(seen[0].second, gui);
  }
}

TEST_F(UiBridge, ProgressResultsBecomeEventsAndScanIsIgnored) {
  open_one("full");
  EXPECT_TRUE(object->ui_show_progress(nullptr, true));
  EXPECT_TRUE(standin_probe().called("show_progress_ui"));
  report(&ui_standin_probe::progress_result, UI_RESULT_SCAN);
  EXPECT_TRUE(events.take().empty());
  const std::thread::id gui = report(&ui_standin_probe::progress_result, UI_RESULT_CANCEL_SCAN);
  report(&ui_standin_probe::progress_result, UI_RESULT_CLOSE_INDICATOR);
  const auto seen = events.take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, SCANNER_EVENT_UI_CANCEL_SCAN);
  EXPECT_EQ(seen[0].second, gui);
  EXPECT_EQ(seen[1].first, SCANNER_EVENT_UI_CLOSE_INDICATOR);

  // Without an indicator nothing is shown.
  clear_calls();
  EXPECT_TRUE(object->ui_show_progress(nullptr, false));
  EXPECT_TRUE(calls().empty());
}

// With the display open, the end of the scan goes to the display; the data
// source learns it when the display closes.
TEST_F(UiBridge, ScanEndsForTheDataSourceWhenTheProgressDisplayCloses) {
  open_one("full", 2);
  ASSERT_TRUE(object->ui_show_progress(nullptr, true));
  ASSERT_EQ(object->start(), 0);
  ASSERT_TRUE(standin_probe().wait_progress(SCANNER_EVENT_SCAN_FINISHED));
  EXPECT_EQ(object->wait_image(0), 4);
  IScanImg* img = object->take_image(TRANSFER_NATIVE);
  ASSERT_NE(img, nullptr);
  object->image_transferred(img);
  img->release();
  {
    std::lock_guard<std::mutex> lock(standin_probe().lock);
    const std::vector<std::pair<int, int>> expected = {{SCANNER_EVENT_WORKING, 0},
                                                       {SCANNER_EVENT_IMAGE_OK, 1},
                                                       {SCANNER_EVENT_IMAGE_OK, 2},
                                                       {SCANNER_EVENT_IMAGE_OK, 3},
                                                       {SCANNER_EVENT_IMAGE_OK, 4},
                                                       {SCANNER_EVENT_SCAN_FINISHED, 0},
                                                       {15, 1}};
    ASSERT_EQ(standin_probe().progress_events.size(), expected.size());
    for (size_t i = 1; i < expected.size(); ++i) EXPECT_EQ(standin_probe().progress_events[i], expected[i]) << i;
    EXPECT_EQ(standin_probe().progress_events[0].first, SCANNER_EVENT_WORKING);
  }
  EXPECT_TRUE(events.seen(SCANNER_EVENT_WORKING));
  EXPECT_FALSE(events.seen(SCANNER_EVENT_SCAN_FINISHED));

  report(&ui_standin_probe::progress_result, UI_RESULT_CLOSE_INDICATOR);
  EXPECT_TRUE(events.seen(SCANNER_EVENT_UI_CLOSE_INDICATOR));
  // The scan is over for the data source: waiting ends with what is queued.
  EXPECT_EQ(object->wait_image(-1), 4);
}

// Without the progress export the fallback progress window stands in (a
// headless one here: the test has no display): the data source learns the
// end of the scan when it closes, never from the settings interface.
TEST_F(UiBridge, WithoutProgressExportTheFallbackWindowReportsTheEnd) {
  open_one("no_progress");
  ASSERT_TRUE(object->ui_show_progress(nullptr, true));
  ASSERT_EQ(object->start(), 0);
  ASSERT_TRUE(events.wait_for(SCANNER_EVENT_UI_CLOSE_INDICATOR));
  EXPECT_EQ(object->last_error(), 0);
  EXPECT_FALSE(events.seen(SCANNER_EVENT_SCAN_FINISHED));
  EXPECT_EQ(object->wait_image(-1), 2) << "one sheet, both sides";
  std::lock_guard<std::mutex> lock(standin_probe().lock);
  EXPECT_TRUE(standin_probe().progress_events.empty());
}

TEST_F(UiBridge, CustomDataFollowsTheBufferRules) {
  open_one("full");
  const std::string text = "eyJ2ZXIiOiI0LjAiLCJjdXIiOi0xfQ==";
  {
    std::lock_guard<std::mutex> lock(standin_probe().lock);
    standin_probe().has_content = true;
    standin_probe().content = text;
  }
  const struct {
    size_t length;
    bool buffer;
    int status;
    size_t length_after;
  } cases[] = {{text.size(), true, SCANNER_ERR_INSUFFICIENT_MEMORY, text.size() + 4},
               {0, true, SCANNER_ERR_INSUFFICIENT_MEMORY, text.size() + 4},
               {1000, false, SCANNER_ERR_INSUFFICIENT_MEMORY, text.size() + 4},
               {text.size() + 1, true, SCANNER_ERR_OK, text.size()}};
  int freed = 0;
  for (const auto& c : cases) {
    std::vector<char> buffer(text.size() + 1, '#');
    size_t length = c.length;
    EXPECT_EQ(object->get_custom_data(c.buffer ? buffer.data() : nullptr, &length), c.status) << c.length;
    EXPECT_EQ(length, c.length_after) << c.length;
    if (c.status == SCANNER_ERR_OK) {
      EXPECT_STREQ(buffer.data(), text.c_str());
    }
    std::lock_guard<std::mutex> lock(standin_probe().lock);
    EXPECT_EQ(standin_probe().freed, freed + 2) << c.length;  // the scheme name of the open, then each text
    ++freed;
  }
  EXPECT_EQ(object->get_custom_data(nullptr, nullptr), SCANNER_ERR_INVALID_PARAMETER);

  {
    std::lock_guard<std::mutex> lock(standin_probe().lock);
    standin_probe().has_content = false;
  }
  size_t length = 100;
  EXPECT_EQ(object->get_custom_data(std::vector<char>(100).data(), &length), SCANNER_ERR_NO_DATA);

  EXPECT_EQ(object->set_custom_data(text.c_str()), SCANNER_ERR_OK);
  {
    std::lock_guard<std::mutex> lock(standin_probe().lock);
    EXPECT_EQ(standin_probe().given_text, text);
    standin_probe().given_answer = 1;
  }
  EXPECT_EQ(object->set_custom_data(text.c_str()), SCANNER_ERR_DATA_DAMAGED);
  EXPECT_EQ(object->set_custom_data(nullptr), SCANNER_ERR_DATA_DAMAGED);
}

// The branch each operation takes depends only on the exports bound; the
// fallback windows stand in for a missing settings window.
struct branch_case {
  const char* variant;
  bool supported;
  const char* setting_call;  // what ui_show_setting called, "" for nothing
  const char* progress_call;
  int get_status;
  int set_status;
};

class UiBridgeBranch : public UiBridge, public ::testing::WithParamInterface<branch_case> {};

TEST_P(UiBridgeBranch, OperationsFollowTheBoundExports) {
  const branch_case& c = GetParam();
  open_one(c.variant);
  {
    std::lock_guard<std::mutex> lock(standin_probe().lock);
    standin_probe().has_content = true;
    standin_probe().content = "e30=";
  }
  clear_calls();
  EXPECT_EQ(object->ui_supported(), c.supported);
  EXPECT_EQ(object->ui_show_setting(nullptr, false, true), c.supported);
  EXPECT_EQ(calls(), std::vector<std::string>(*c.setting_call ? 1 : 0, c.setting_call));
  clear_calls();
  EXPECT_TRUE(object->ui_show_progress(nullptr, true));
  EXPECT_EQ(calls(), std::vector<std::string>(*c.progress_call ? 1 : 0, c.progress_call));
  char buffer[64];
  size_t length = sizeof(buffer);
  EXPECT_EQ(object->get_custom_data(buffer, &length), c.get_status);
  EXPECT_EQ(object->set_custom_data("e30="), c.set_status);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, UiBridgeBranch,
    ::testing::Values(branch_case{"full", true, "show_setting_ui", "show_progress_ui", 0, 0},
                      branch_case{"no_progress", true, "show_setting_ui", "", 0, 0},
                      branch_case{"no_setting", true, "", "show_progress_ui", 0, 0},
                      branch_case{"bare", true, "", "", SCANNER_ERR_NO_DATA, SCANNER_ERR_DATA_DAMAGED},
                      branch_case{"missing", true, "", "", SCANNER_ERR_NO_DATA, SCANNER_ERR_DATA_DAMAGED}),
    [](const ::testing::TestParamInfo<branch_case>& info) { return std::string(info.param.variant); });

TEST_F(UiBridge, MissingLibraryIsLoggedWithItsPath) {
  bind("missing");
  copy->b.uninitialize(0);
  bound = false;
  const std::string log = sane_test::run("iconv -f UTF-16LE -t UTF-8 '" + std::string(getenv("XDG_DATA_HOME")) +
                                         "/DornellScan/Log/t_sane_ui_bridge_twain.log'");
  EXPECT_NE(log.find("Load '" + copy->folder + "libRyTwainUI.so' failed: "), std::string::npos) << log;
}

nlohmann::json device_with_serial(const std::string& id, int port, const std::string& serial) {
  nlohmann::json device = harness::fremo_device(id, port, 1);
  device["serial"] = serial;
  return device;
}

// Both devices are offered although their serial numbers are the same; the
// one whose id comes back is opened.
TEST_F(UiBridge, ChoiceAmongTwoDevicesWithTheSameSerial) {
  ASSERT_TRUE(kxsim::plug(device_with_serial("fremo1", 2, "DN500SIMSAME0001")));
  ASSERT_TRUE(kxsim::plug(device_with_serial("fremo2", 3, "DN500SIMSAME0001")));
  bind("full");
  ASSERT_TRUE(wait_devices(2));
  for (int answer : {2, 1}) {
    standin_probe().reset();
    standin_probe().choose_answer = answer;
    ASSERT_EQ(open(), 0);
    object->release();
    object = nullptr;
    std::lock_guard<std::mutex> lock(standin_probe().lock);
    const auto& list = standin_probe().candidates;
    ASSERT_EQ(list.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(list[i].id, static_cast<int>(i) + 1);
      EXPECT_EQ(list[i].serial, "DN500SIMSAME0001");
    }
    EXPECT_NE(list[0].name, list[1].name);
    EXPECT_EQ(standin_probe().applied_device, list[answer - 1].name);
  }
  for (int answer : {-1, 3}) {
    standin_probe().choose_answer = answer;
    EXPECT_EQ(open(), SCANNER_ERR_USER_CANCELED) << answer;
    EXPECT_EQ(object, nullptr);
  }
}

// A device whose serial number cannot be read is not offered; the only
// candidate left is opened without asking.
TEST_F(UiBridge, DeviceWithoutSerialIsNotOffered) {
  ASSERT_TRUE(kxsim::plug(device_with_serial("fremo1", 2, "")));
  ASSERT_TRUE(kxsim::plug(device_with_serial("fremo2", 3, "DN500SIMONLY0001")));
  bind("full");
  ASSERT_TRUE(wait_devices(2));
  ASSERT_EQ(open(), 0);
  EXPECT_FALSE(standin_probe().called("choose_scanner"));
  sane_api_table table;
  SANE_Handle opened;
  {
    std::lock_guard<std::mutex> lock(standin_probe().lock);
    table = standin_probe().table;
    opened = standin_probe().applied_handle;
  }
  char serial[64] = {};
  unsigned length = sizeof(serial);
  ASSERT_EQ(table.io_control(opened, IO_CTRL_CODE_GET_SERIAL_NUM, serial, &length), SANE_STATUS_GOOD);
  EXPECT_STREQ(serial, "DN500SIMONLY0001");
}

}  // namespace
