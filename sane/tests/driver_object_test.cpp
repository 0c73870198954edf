// The driver object's side of scanning, fed with the driver's events the way
// the driver's event thread delivers them through the route: the image
// queue, the memory wait, the end of the scan, the progress display, and a
// close that meets a running event handler. The last tests scan emulated
// devices through the same objects.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "binding_harness.h"
#include "device_matching.h"
#include "fallback_dialogs.h"
#include "fremo/fremo_model.h"
#include "image_storage.h"
#include "sane_ex.h"
#include "scanner.h"
#include "source_device.h"
#include "test_support.h"
#include "twain_log.h"
#include "twain_ui_binding.h"

extern "C" int initialize(int);
extern "C" int uninitialize(int);
extern "C" int open_scanner(int device_id, ISaneInvoker** out, bool show_error);
extern "C" bool is_scanner_online(int device_id);

using sane_test::read_file;
using sane_test::run;
using sane_test::write_file;

namespace {

// One binding for the whole program, as a data source holds it.
class bound_library : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(initialize(0), 0); }
  void TearDown() override { uninitialize(0); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new bound_library);

std::string data_folder() { return std::string(getenv("XDG_DATA_HOME")) + "/DornellScan/"; }

std::string object_folder() { return data_folder() + "imgs/" + std::to_string(getpid()) + "/"; }

std::string log_text() { return run("iconv -f UTF-16LE -t UTF-8 '" + twain_log::path() + "'"); }

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A gray page of the driver: every byte of row r of page p is p * 16 + r.
struct driver_page {
  driver_page(int number, int width, int lines, int dpi = 300) : rows(static_cast<size_t>(width) * lines) {
    for (int r = 0; r < lines; ++r)
      memset(&rows[static_cast<size_t>(r) * width], (number * 16 + r) & 0xFF, static_cast<size_t>(width));
    record.id = static_cast<uint32_t>(number);
    record.header.format = SANE_FRAME_GRAY;
    record.header.last_frame = SANE_TRUE;
    record.header.bytes_per_line = width;
    record.header.pixels_per_line = width;
    record.header.lines = lines;
    record.header.depth = 8;
    record.flag = static_cast<uint32_t>(dpi) << 4 | (number % 4);
    record.bytes = static_cast<uint32_t>(rows.size());
    record.data = rows.data();
  }
  std::vector<unsigned char> rows;
  scanner_image record{};
};

// A driver object whose device is not open, reached through a handle of the
// route as the driver's events reach it.
class DriverObject : public ::testing::Test {
 protected:
  void SetUp() override {
    unlink((data_folder() + "config/debug.cfg").c_str());
    set_twain_ui_for_test(twain_ui_binding{});
  }
  void TearDown() override {
    if (object) object->release();
    set_twain_ui_for_test(twain_ui_binding{});
    ui_calls().clear();
  }
  void make(const std::string& max_img = "") {
    mkdir((data_folder() + "config").c_str(), 0700);
    if (!max_img.empty()) write_file(data_folder() + "config/debug.cfg", "[mem]\nmax_img=" + max_img + "\n");
    object = new scanner(harness::device_id(0x0999));
    ASSERT_EQ(object->last_error(), SCANNER_ERR_DEVICE_NOT_FOUND);
    route_add(handle, object);
  }
  int event(int code, void* data = nullptr, unsigned status = 0) {
    return route_scanner_event(handle, code, data, &status, nullptr);
  }
  void page(int number, int width = 64, int lines = 8) {
    driver_page p(number, width, lines);
    EXPECT_EQ(event(SCANNER_EVENT_IMAGE_OK, &p.record), 0);
  }

  struct ui_call {
    int code;
    std::string text;
    int flags;
    host_window_handle owner;
  };
  static std::vector<ui_call>& ui_calls() {
    static std::vector<ui_call> calls;
    return calls;
  }
  static int fake_messagebox(host_window_handle owner, int code, const char* text, int flags) {
    ui_calls().push_back({code, text ? text : "", flags, owner});
    return 0;
  }

  SANE_Handle handle = reinterpret_cast<SANE_Handle>(0x5A5E0001);
  scanner* object = nullptr;
};

TEST_F(DriverObject, PagesComeOutInOrderAsBmpWithTheirStatus) {
  make();
  harness::event_log events;
  object->set_event_callback(&harness::event_log::handler, &events);
  event(SCANNER_EVENT_WORKING);
  for (int i = 1; i <= 10; ++i) page(i, 64 + i, 8);
  const char* text = "done";
  event(SCANNER_EVENT_SCAN_FINISHED, const_cast<char*>(text), 0);
  EXPECT_EQ(events.events(), (std::vector<int>{SCANNER_EVENT_WORKING, SCANNER_EVENT_SCAN_FINISHED}));
  EXPECT_EQ(object->last_error(), 0);

  EXPECT_EQ(object->wait_image(0), 10);
  EXPECT_TRUE(object->has_image(0));
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    SANE_Parameters p{};
    uint64_t bytes = 0;
    int dpi = 0;
    ASSERT_TRUE(object->get_image_info(&p, &bytes, &dpi));
    EXPECT_EQ(p.pixels_per_line, 64 + i);
    EXPECT_EQ(dpi, 300);
    const uint64_t line = (64u + i + 3) / 4 * 4;
    EXPECT_EQ(bytes, 54 + 1024 + line * 8);
    IScanImg* img = object->take_image(TRANSFER_NATIVE);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->status(), i % 4);
    EXPECT_EQ(img->bytes(), bytes);
    // Native rows are bottom-up: the driver's first row is stored last.
    char last_row_first_byte = 0;
    uint64_t one = 1;
    ASSERT_EQ(img->read(&last_row_first_byte, &one, bytes - line), 0);
    EXPECT_EQ(static_cast<unsigned char>(last_row_first_byte), (i * 16) & 0xFF);
    EXPECT_EQ(object->image_transferred(img), 0);
    img->release();
    EXPECT_TRUE(object->discard_image());
  }
  EXPECT_EQ(object->wait_image(5), 0);
  const std::string log = log_text();
  EXPECT_NE(log.find("New image(10) received with 592 bytes\r\n"), std::string::npos);
  EXPECT_NE(log.find("Transferring image 10 of "), std::string::npos);
}

TEST_F(DriverObject, MemoryLimitHoldsEachPageOnceAndStopEndsTheWaiting) {
  struct {
    const char* max_img;
    size_t waits;  // "Memory usage" lines for pages 2 to 4 of 2 MiB
  } cases[] = {{"", 0}, {"0", 0}, {"-3", 0}, {"1", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("max_img=") + c.max_img);
    make(c.max_img);
    const size_t before = count_of(log_text(), "Memory usage upto limit! wait up to 100 ms ...\r\n");
    event(SCANNER_EVENT_WORKING);
    for (int i = 1; i <= 4; ++i) page(i, 1024, 2048);
    EXPECT_EQ(count_of(log_text(), "Memory usage upto limit! wait up to 100 ms ...\r\n") - before, c.waits);
    EXPECT_EQ(object->wait_image(0), 4) << "no page is lost";

    // After a stop no page waits, and each is still queued.
    object->stop();
    for (int i = 5; i <= 7; ++i) page(i, 1024, 2048);
    EXPECT_EQ(count_of(log_text(), "Memory usage upto limit! wait up to 100 ms ...\r\n") - before, c.waits);
    EXPECT_EQ(object->wait_image(0), 7);
    object->release();
    object = nullptr;
  }
}

// A page folder's owner holds the lock inside it: a new object removes the
// folders whose lock it can take, never one whose lock is held, whatever its
// name says (a process of another pid namespace has a number of no process
// here), and leaves alone folders without a lock.
TEST_F(DriverObject, OnlyPageFoldersWhoseLockIsFreeAreRemoved) {
  const std::string imgs = data_folder() + "imgs/";
  mkdir(imgs.c_str(), 0700);
  const std::string ended = "4194301", foreign = "4194302", unlocked = "other";
  for (const auto& folder : {ended, foreign, unlocked}) {
    mkdir((imgs + folder).c_str(), 0700);
    write_file(imgs + folder + "/img_00001.bmp", "BM");
  }
  write_file(imgs + ended + "/.owner", "");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open((imgs + foreign + "/.owner").c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    (void)!write(ready[1], "x", 1);
    for (;;) pause();
  }
  char x;
  ASSERT_EQ(read(ready[0], &x, 1), 1);
  make();
  EXPECT_NE(access((imgs + ended).c_str(), F_OK), 0) << "the abandoned folder stays";
  EXPECT_EQ(read_file(imgs + foreign + "/img_00001.bmp"), "BM");
  EXPECT_EQ(read_file(imgs + unlocked + "/img_00001.bmp"), "BM");
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  run("rm -r '" + imgs + foreign + "' '" + imgs + unlocked + "'");
}

TEST_F(DriverObject, OpenWithoutADeviceShowsItsErrorOnlyWhenAsked) {
  twain_ui_binding fake;
  fake.show_messagebox_ui = &fake_messagebox;
  set_twain_ui_for_test(fake);
  for (bool show : {false, true}) {
    ISaneInvoker* out = nullptr;
    EXPECT_EQ(open_scanner(harness::device_id(0x0999), &out, show), SCANNER_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(out, nullptr);
  }
  ASSERT_EQ(ui_calls().size(), 1u);
  EXPECT_EQ(ui_calls()[0].code, 0);
  EXPECT_EQ(ui_calls()[0].flags, SCANNER_ERR_DEVICE_NOT_FOUND);
  EXPECT_FALSE(ui_calls()[0].text.empty());
}

TEST_F(DriverObject, EventOfAnUnknownHandleIsLoggedOnce) {
  const std::string line = "Lost device(0x5A5E0777) when event(10) occurs!\r\n";
  const size_t before = count_of(log_text(), line);
  unsigned length = 0;
  EXPECT_EQ(route_scanner_event(reinterpret_cast<SANE_Handle>(0x5A5E0777), 10, nullptr, &length, nullptr), 0);
  EXPECT_EQ(count_of(log_text(), line), before + 1);
}

TEST_F(DriverObject, ScanEndWithoutDisplayReachesTheDataSourceAndShowsErrors) {
  twain_ui_binding fake;
  fake.show_messagebox_ui = &fake_messagebox;
  set_twain_ui_for_test(fake);
  make();
  harness::event_log events;
  object->set_event_callback(&harness::event_log::handler, &events);
  const char* text = "paper jam";
  event(SCANNER_EVENT_SCAN_FINISHED, const_cast<char*>(text), SCANNER_ERR_DEVICE_PAPER_JAMMED);
  EXPECT_EQ(object->last_error(), SCANNER_ERR_DEVICE_PAPER_JAMMED);
  EXPECT_EQ(events.events(), std::vector<int>{SCANNER_EVENT_SCAN_FINISHED});
  ASSERT_EQ(ui_calls().size(), 1u);
  EXPECT_EQ(ui_calls()[0].code, SCANNER_EVENT_SCAN_FINISHED);
  EXPECT_EQ(ui_calls()[0].text, "paper jam");

  // A good end shows nothing.
  event(SCANNER_EVENT_SCAN_FINISHED, nullptr, 0);
  EXPECT_EQ(ui_calls().size(), 1u);
  EXPECT_EQ(object->last_error(), 0);
}

// Windows of the host as the registered fallback windows find them.
struct host_finder : fallback_dialogs {
  std::unique_ptr<fallback_setting_window> make_setting(host_window_handle, const sane_api_table*, SANE_Handle,
                                                        bool, const std::string&) override {
    return nullptr;
  }
  std::unique_ptr<fallback_progress_window> make_progress(host_window_handle) override { return nullptr; }
  bool is_window(host_window_handle) override { return false; }
  host_window_handle find_host_window() override { return reinterpret_cast<host_window_handle>(0x77); }
  void message_box(host_window_handle, const std::string&, const std::string&, int) override {}
};

TEST_F(DriverObject, MessagesOfAScanAreOwnedByTheHostWindow) {
  twain_ui_binding fake;
  fake.show_messagebox_ui = &fake_messagebox;
  set_twain_ui_for_test(fake);
  host_finder finder;
  set_fallback_dialog_maker(&finder);
  make();
  object->start();  // the device is not open: the refusal is shown
  object->release();  // joins the scan thread
  object = nullptr;
  set_fallback_dialog_maker(nullptr);
  ASSERT_EQ(ui_calls().size(), 1u);
  EXPECT_EQ(ui_calls()[0].code, SANE_STATUS_INVAL);
  EXPECT_EQ(ui_calls()[0].owner, reinterpret_cast<host_window_handle>(0x77));
}

TEST_F(DriverObject, WithoutSettingsLibraryAScanErrorGoesToLogAndStderr) {
  make();
  const char* text = "cover open";
  ::testing::internal::CaptureStderr();
  event(SCANNER_EVENT_SCAN_FINISHED, const_cast<char*>(text), SCANNER_ERR_DEVICE_COVER_OPENNED);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cover open"), std::string::npos) << err;
  EXPECT_NE(log_text().find("cover open\r\n"), std::string::npos);
}

// The settings library's progress display: show_progress_ui fills the
// object's callback, which then gets the scan's events instead of the data
// source, and the count of transferred pages.
struct progress_record {
  std::mutex lock;
  std::vector<std::pair<int, int>> events;  // (event, value)
};
progress_record& progress() {
  static progress_record r;
  return r;
}
int fake_show_progress(host_window_handle, ui_result_callback, progress_event_callback* notify) {
  *notify = [](int event, void*, int value) {
    std::lock_guard<std::mutex> lock(progress().lock);
    progress().events.emplace_back(event, value);
  };
  return 0;
}

TEST_F(DriverObject, ProgressDisplayTakesTheEventsWhileItIsOpen) {
  twain_ui_binding fake;
  fake.show_progress_ui = &fake_show_progress;
  set_twain_ui_for_test(fake);
  progress().events.clear();
  make();
  harness::event_log events;
  object->set_event_callback(&harness::event_log::handler, &events);
  EXPECT_TRUE(object->ui_show_progress(nullptr, true));
  event(SCANNER_EVENT_WORKING);
  page(1);
  page(2);
  IScanImg* img = object->take_image(0);
  object->image_transferred(img);
  img->release();
  event(SCANNER_EVENT_SCAN_FINISHED, nullptr, 0);
  EXPECT_EQ(progress().events,
            (std::vector<std::pair<int, int>>{{8, 0}, {10, 1}, {10, 2}, {15, 1}, {12, 0}}));
  EXPECT_EQ(events.events(), std::vector<int>{SCANNER_EVENT_WORKING}) << "the end comes when the display closes";

  // The display closed: events go to the data source again.
  EXPECT_TRUE(object->ui_show_progress(nullptr, false));
  event(SCANNER_EVENT_SCAN_FINISHED, nullptr, 0);
  EXPECT_EQ(events.events(), (std::vector<int>{SCANNER_EVENT_WORKING, SCANNER_EVENT_SCAN_FINISHED}));
  EXPECT_EQ(progress().events.size(), 5u);
}

TEST_F(DriverObject, ProgressCallbackReplacedWhileTheEventThreadCallsIt) {
  twain_ui_binding fake;
  fake.show_progress_ui = &fake_show_progress;
  set_twain_ui_for_test(fake);
  make();
  std::atomic<bool> done{false};
  std::thread events_thread([&] {
    for (int i = 1; i <= 300; ++i) page(i, 16, 2);
    done = true;
  });
  for (bool on = true; !done; on = !on) object->ui_show_progress(nullptr, on);
  events_thread.join();
  EXPECT_EQ(object->wait_image(0), 300);
}

// wait_image counts 2 ms per pass of the message pump; with a progress
// display open, a refused start leaves the scan running until it closes.
TEST_F(DriverObject, WaitImageCountsTwoMillisecondsPerPass) {
  twain_ui_binding fake;
  fake.show_progress_ui = &fake_show_progress;
  set_twain_ui_for_test(fake);
  progress().events.clear();
  make();
  ASSERT_TRUE(object->ui_show_progress(nullptr, true));
  object->start();  // the device is not open: refused, shown on the display
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(progress().lock);
      if (!progress().events.empty()) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), limit);
    std::this_thread::yield();
  }
  EXPECT_EQ(progress().events.front().first, SCANNER_EVENT_SCAN_FINISHED);
  EXPECT_EQ(progress().events.front().second, SANE_STATUS_INVAL);

  static std::atomic<int> passes{0};
  static SANE_Handle route = nullptr;
  passes = 0;
  scanner::set_message_pump([] { ++passes; });
  struct {
    int timeout;
    int passes;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {5, 3}, {6, 3}, {7, 4}};
  for (const auto& c : cases) {
    passes = 0;
    EXPECT_EQ(object->wait_image(c.timeout), 0);
    EXPECT_EQ(passes, c.passes) << "time-out " << c.timeout;
  }
  // No limit, also for any other negative time-out: the wait ends when a
  // page arrives (on the 50th pass here).
  route = handle;
  scanner::set_message_pump([] {
    if (++passes == 50) {
      driver_page p(1, 16, 2);
      unsigned status = 0;
      route_scanner_event(route, SCANNER_EVENT_IMAGE_OK, &p.record, &status, nullptr);
    }
  });
  for (int timeout : {-1, -5}) {
    passes = 0;
    EXPECT_EQ(object->wait_image(timeout), 1) << "time-out " << timeout;
    EXPECT_EQ(passes, 50) << "time-out " << timeout;
    object->discard_image();
  }
  scanner::set_message_pump(nullptr);
  // The display closes: the scan is over and nothing waits.
  object->on_ui_event(SCANNER_EVENT_UI_CLOSE_INDICATOR);
  EXPECT_EQ(object->wait_image(-1), 0);
}

// The data source's handler blocks inside event 8 while another thread
// releases the object: the release waits until the handler has returned.
TEST_F(DriverObject, CloseDuringAnEventWaitsForTheHandler) {
  make();
  struct gate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false, go = false, released = false;
  } g;
  auto handler = [](int, void* param) -> int {
    auto* g = static_cast<gate*>(param);
    std::unique_lock<std::mutex> lock(g->lock);
    g->entered = true;
    g->changed.notify_all();
    g->changed.wait_for(lock, std::chrono::seconds(30), [&] { return g->go; });
    return 0;
  };
  object->set_event_callback(handler, &g);
  std::thread driver_thread([&] { event(SCANNER_EVENT_WORKING); });
  {
    std::unique_lock<std::mutex> lock(g.lock);
    ASSERT_TRUE(g.changed.wait_for(lock, std::chrono::seconds(30), [&] { return g.entered; }));
  }
  scanner* closing = object;
  object = nullptr;
  std::thread release_thread([&] {
    closing->release();
    std::lock_guard<std::mutex> lock(g.lock);
    g.released = true;
    g.changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(g.lock);
    EXPECT_FALSE(g.changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return g.released; }))
        << "released while the handler still ran";
    g.go = true;
    g.changed.notify_all();
  }
  driver_thread.join();
  release_thread.join();
  EXPECT_TRUE(g.released);
}

// The data source releases its object while the scan start still shows a
// message box: the release waits for the scan thread, and meanwhile no event
// reaches the data source's handler any more.
struct release_gate {
  std::mutex lock;
  std::condition_variable changed;
  bool box_shown = false, closing = false, go = false;
};
release_gate& gate() {
  static release_gate g;
  return g;
}

TEST_F(DriverObject, ReleasedObjectReportsNoMoreEventsWhileItsScanThreadEnds) {
  twain_ui_binding fake;
  fake.show_messagebox_ui = [](host_window_handle, int, const char*, int) {
    std::unique_lock<std::mutex> lock(gate().lock);
    gate().box_shown = true;
    gate().changed.notify_all();
    gate().changed.wait_for(lock, std::chrono::seconds(30), [] { return gate().go; });
    return 0;
  };
  fake.close_ui = [](int flags) {
    std::lock_guard<std::mutex> lock(gate().lock);
    if (flags == UI_CLOSE_ALL) gate().closing = true;
    gate().changed.notify_all();
    return 0;
  };
  set_twain_ui_for_test(fake);
  make();
  harness::event_log events;
  object->set_event_callback(&harness::event_log::handler, &events);
  {
    std::unique_lock<std::mutex> lock(gate().lock);
    gate().closing = false;
  }
  object->start();  // the device is not open: the refusal's box holds the scan thread
  {
    std::unique_lock<std::mutex> lock(gate().lock);
    ASSERT_TRUE(gate().changed.wait_for(lock, std::chrono::seconds(30), [] { return gate().box_shown; }));
  }
  scanner* releasing = object;
  object = nullptr;
  std::thread release_thread([releasing] { releasing->release(); });
  {
    std::unique_lock<std::mutex> lock(gate().lock);
    EXPECT_TRUE(gate().changed.wait_for(lock, std::chrono::seconds(30), [] { return gate().closing; }));
  }
  event(SCANNER_EVENT_WORKING);
  EXPECT_TRUE(events.events().empty()) << "an event reached a data source that let the object go";
  {
    std::lock_guard<std::mutex> lock(gate().lock);
    gate().go = true;
    gate().changed.notify_all();
  }
  release_thread.join();
}

TEST(DeviceMatching, EditionTableDecidesWhichDevicesAnswerARequest) {
  const uint16_t brand = kx::edition::brand_vendor_id;
  const auto request = [&](uint16_t product) { return brand << 16 | product; };
  struct {
    uint16_t vendor, product;
    int requested;
    bool matches;
  } cases[] = {
      {brand, 0x0501, request(0x0501), true},
      {brand, 0x0502, request(0x0501), false},         // a table product answers only itself
      {brand, 0x0213, request(0x0210), true},          // any product of the requested group
      {brand, 0x0320, request(0x0210), false},         // another group
      {brand, 0x0501, request(0x7777), false},         // a product the row does not know
      {brand, 0x0501, 0x1111 << 16 | 0x0501, false},   // another vendor requested
      {brand, 0x0210, request(kx::edition::any_product_id), true},  // the TWAIN source's id: every family
      {brand, 0x0430, request(kx::edition::any_product_id), true},
      {brand, 0x0501, static_cast<int>(kx::edition::source_device_id), true},
      {brand, 0x0501, 0x1111 << 16 | kx::edition::any_product_id, false},
      {0x1234, 0x5678, request(0x0501), true},         // a vendor without a row
      {0x1234, 0x5678, 0x4321 << 16 | 0x0001, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(device_id_matches(c.vendor, c.product, c.requested), c.matches)
        << std::hex << c.vendor << ":" << c.product << " for " << c.requested;
}

// Driver objects on emulated devices, opened in this process.
class EmulatedDevice : public DriverObject {
 protected:
  void TearDown() override {
    if (device) device->release();
    device = nullptr;
    DriverObject::TearDown();
    kxsim::reset();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (is_scanner_online(id) && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  }
  void plug(nlohmann::json entry) {
    ASSERT_TRUE(kxsim::plug(entry));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!is_scanner_online(id)) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the driver never listed the device";
      std::this_thread::yield();
    }
  }
  // Starts the device saw: the Brelo family asks for the paper sensor once
  // per start (a bulk block of command 13) and refuses when it is empty.
  static int paper_queries() {
    int n = 0;
    for (const auto& t : kxsim::trace("brelo1"))
      if (t.kind == kxsim::transfer_kind::bulk && !(t.endpoint & 0x80) && t.data.size() >= 4 && t.data[0] == 13 &&
          t.data[1] == 0 && t.data[2] == 0 && t.data[3] == 0)
        ++n;
    return n;
  }
  // One scan: the starts it took and the pages it gave.
  std::pair<int, int> scan() {
    kxsim::clear_trace();
    device->start();
    int pages = 0;
    while (device->wait_image(-1) > 0) {
      ++pages;
      device->discard_image();
    }
    return {paper_queries(), pages};
  }

  int id = harness::device_id(harness::ds500);
  ISaneInvoker* device = nullptr;
};

TEST_F(EmulatedDevice, EmptyFeederIsAskedTwiceOnlyAfterAGoodStart) {
  twain_ui_binding fake;
  fake.show_messagebox_ui = &fake_messagebox;
  set_twain_ui_for_test(fake);
  id = harness::device_id(0x0210);
  plug({{"id", "brelo1"},
        {"model", "brelo"},
        {"vendor_id", kx::edition::brand_vendor_id},
        {"product_id", 0x0210},
        {"serial", "DS2100000001"},
        {"firmware", "BR210A01"},
        {"paper", {{"sheets", 1}, {"size", "A4"}, {"duplex", true}}}});
  ASSERT_EQ(open_scanner(id, &device, false), 0);
  EXPECT_EQ(scan(), std::make_pair(1, 2));
  EXPECT_EQ(scan(), std::make_pair(2, 0)) << "after a good start the empty feeder is asked once more";
  EXPECT_EQ(scan(), std::make_pair(1, 0)) << "after a refused start it is not";
  device->release();
  device = nullptr;
  ASSERT_EQ(open_scanner(id, &device, false), 0);
  EXPECT_EQ(scan(), std::make_pair(1, 0)) << "the first start of an object is not repeated";
  ASSERT_EQ(ui_calls().size(), 3u);
  for (const auto& call : ui_calls()) EXPECT_EQ(call.code, SANE_STATUS_NO_DOCS);
  EXPECT_TRUE(kxsim::violations("brelo1").empty());
}

TEST_F(EmulatedDevice, PaperAndOnlineFollowTheFeederAndTheCable) {
  plug(harness::fremo_device("fremo1", 2, 1));
  ASSERT_EQ(open_scanner(id, &device, false), 0);
  EXPECT_TRUE(device->is_paper_on());
  EXPECT_TRUE(device->is_online());
  ASSERT_TRUE(kxsim::unplug("fremo1"));
  // The driver learns of the departure on its own thread.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (device->is_online()) {
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "still online after the unplug";
    std::this_thread::yield();
  }
  EXPECT_FALSE(device->is_paper_on());
}

TEST_F(EmulatedDevice, RollerWarningFromNinetyNinePercentOfItsLife) {
  twain_ui_binding fake;
  fake.show_messagebox_ui = &fake_messagebox;
  struct {
    int count;
    bool warned;
  } cases[] = {{445499, false}, {445500, true}};  // life 450000: threshold 4500 * 99
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    set_twain_ui_for_test(fake);
    ui_calls().clear();
    auto entry = harness::fremo_device("fremo1", 2, 0);
    entry["roller_count"] = c.count;
    plug(entry);
    ASSERT_EQ(open_scanner(id, &device, false), 0);
    ASSERT_EQ(ui_calls().size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(ui_calls()[0].code, 0);
      EXPECT_EQ(ui_calls()[0].text.rfind("纸轮搓纸次数已超过设计使用范围", 0), 0u);
    }
    TearDown();
  }
}

TEST_F(EmulatedDevice, MemoryTransferWithGroup4HoldsAGroup4TiffFile) {
  plug(harness::fremo_device("fremo1", 2, 1, false));
  ASSERT_EQ(open_scanner(id, &device, false), 0);
  device->set_transfer_mechanism(TRANSFER_MEMORY);
  device->set_compression(5, 0);
  device->start();
  ASSERT_GT(device->wait_image(-1), 0);
  IScanImg* img = device->take_image(TRANSFER_MEMORY);
  ASSERT_NE(img, nullptr);
  SANE_Parameters p{};
  img->parameters(&p);
  EXPECT_EQ(p.depth, 1);
  EXPECT_EQ(p.format, SANE_FRAME_GRAY);
  EXPECT_EQ(p.bytes_per_line, (p.pixels_per_line + 7) / 8);
  EXPECT_EQ(img->pixel_offset(), 0u);
  std::string bytes(static_cast<size_t>(img->bytes()), '\0');
  uint64_t length = bytes.size();
  ASSERT_EQ(img->read(&bytes[0], &length, 0), 0);
  const int dpi = img->dpi();
  img->release();
  // The stored page is a whole TIFF file: tiffinfo reads its tags and
  // decodes every line of its strip.
  const std::string tiff = std::string(getenv("KX_TEST_ROOT")) + "/page.tif";
  write_file(tiff, bytes);
  const std::string info = run("tiffinfo -D '" + tiff + "' 2>&1");
  EXPECT_NE(info.find("Compression Scheme: CCITT Group 4"), std::string::npos) << info;
  EXPECT_NE(info.find("Image Width: " + std::to_string(p.pixels_per_line) + " Image Length: " +
                      std::to_string(p.lines)),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("Resolution: " + std::to_string(dpi) + ", " + std::to_string(dpi) + " pixels/inch"),
            std::string::npos)
      << info;
  EXPECT_EQ(info.find("Fax4Decode"), std::string::npos) << info;
  EXPECT_EQ(run("convert '" + tiff + "' -format '%wx%h' info: 2>&1"),
            std::to_string(p.pixels_per_line) + "x" + std::to_string(p.lines));
  while (device->wait_image(-1) > 0) device->discard_image();
  EXPECT_EQ(run("ls '" + object_folder() + "'"), "") << "no .tmp file is left";
}

}  // namespace
