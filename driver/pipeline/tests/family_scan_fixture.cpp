/*
 * Drives the scanner driver end to end for tests: plugs an emulated device, scans it, and hands
 * back the finished pages with their pixels. The driver reports through a plain callback, which
 * fills one process-wide event store under a mutex. The test thread starts a scan, blocks on that
 * store until the finish count rises, then takes a copy of the pages and empties the store. The
 * driver has to be started before a device is opened, and stopped after each test. The per-family
 * tables supply the device entry, the marker reader and the colour band details that tests look
 * up.
 */
#include "family_scan_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "brelo/page_image.h"
#include "cindra/sheet_image.h"
#include "edition.h"
#include "engine/image_processor.h"
#include "fremo/page_render.h"
#include "pipeline/pipeline_processor.h"
#include "platform/scanner_logger.h"
#include "sim.h"

namespace family_scan {

namespace {

// The devices' waits (feeding, the Fremo start) on a fast clock that still
// leaves the driver's limits seconds long (the 30-second limits between
// images become 7.5 s): the emulator's drawing of a page is not scaled, and
// a loaded machine slows it. ThreadSanitizer slows that drawing so much that
// only the device's own pace leaves those limits room.
#if defined(__SANITIZE_THREAD__)
constexpr const char* time_scale = "1";
#else
constexpr const char* time_scale = "0.25";
#endif
// The environment variable is set while this file's globals are initialised, before a test body
// runs. The result is kept so that start_driver can fail the test if the setting did not take.
const bool time_scaled = [] { return setenv("KX_TIME_SCALE", time_scale, 1) == 0; }();

// Each family on a bus of its own: the devices' exclusive-use keys never
// meet those of tests running in parallel.
nlohmann::json fremo_entry() {
  // Takes the first row of the device table, so that table must not be empty and its first row
  // must suit the "fremo" model.
  const auto& row = kx::edition::supported_devices().front();
  return {{"id", "fremo1"}, {"model", "fremo"},  {"vendor_id", row.vendor_id},
          {"product_id", row.product_id}, {"ports", {4}}, {"bus", 61}};
}

nlohmann::json brelo_entry() {
  return {{"id", "brelo1"},
          {"model", "brelo"},
          {"vendor_id", kx::edition::brand_vendor_id},
          {"product_id", kx::edition::product_group(1).front()},
          {"ports", {1}},
          {"bus", 62}};
}

nlohmann::json cindra_entry() {
  return {{"id", "cindra1"},
          {"model", "cindra"},
          {"vendor_id", kx::edition::brand_vendor_id},
          {"product_id", kx::edition::product_group(3).front()},
          {"ports", {4}},
          {"bus", 63}};
}

bool read_fremo(const uint8_t* p, int w, int h, int c, size_t stride, int& sheet, int& side) {
  return kxsim::fremo::read_page_marker(p, w, h, c, stride, sheet, side);
}
bool read_brelo(const uint8_t* p, int w, int h, int c, size_t stride, int& sheet, int& side) {
  return kxsim::brelo::read_page_marker(p, w, h, c, stride, sheet, side);
}
bool read_cindra(const uint8_t* p, int w, int h, int c, size_t stride, int& sheet, int& side) {
  return kxsim::cindra::read_side_marker(p, w, h, c, stride, sheet, side);
}

}  // namespace

// Rows are found through `line`, not the width, so padding at the end of a row is skipped. In a
// 1-bit page the leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1. Otherwise the
// samples of a pixel are summed in an int, where 3 * 255 fits, and the average is truncated.
cv::Mat page::gray() const {
  cv::Mat out(height, width, CV_8UC1);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = data.data() + size_t(y) * size_t(line);
    uint8_t* to = out.ptr<uint8_t>(y);
    for (int x = 0; x < width; ++x) {
      if (depth == 1) {
        to[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
      } else {
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += row[x * channels + c];
        to[x] = uint8_t(sum / channels);
      }
    }
  }
  return out;
}

// Expects the one-channel result of page::gray(). When the reader reports failure its outputs are
// ignored, so callers can rely on exactly (-1, -1) for a page without a marker.
std::pair<int, int> family::marker(const cv::Mat& gray) const {
  int sheet = -1, side = -1;
  if (!read_marker(gray.data, gray.cols, gray.rows, 1, gray.step[0], sheet, side)) return {-1, -1};
  return {sheet, side};
}

// The object is a function-local static, so the address that test parameters store stays valid
// until the program ends. The band fields are null and 0 here; the tests that use them run only
// for families with host_processing.
const family& fremo() {
  static const family f{"fremo", "fremo1", fremo_entry, read_fremo, false, nullptr, nullptr, 0};
  return f;
}
const family& brelo() {
  static const family f{"brelo", "brelo1", brelo_entry, read_brelo, true, "除红色", "除绿色", 0.94};
  return f;
}
const family& cindra() {
  static const family f{"cindra", "cindra1", cindra_entry, read_cindra, true, "除蓝色", "除红色",
                            0.93 + 1.0 / 60};
  return f;
}

// Rounds to the nearest pixel: 105 mm is 826.77, giving 827, and 148 mm is 1165.35, giving 1165.
int pixels(double mm) { return int(std::lround(mm * 200 / 25.4)); }

events& events::get() {
  static events e;
  return e;
}

// Being static, this reaches its state through get(). It holds the lock for the whole event, so a
// reader sees a page either complete or not at all.
int events::callback(kx_scanner*, int code, void* data, unsigned* len, void*) {
  events& self = get();
  std::lock_guard<std::mutex> lock(self.lock_);
  if (code == SCANNER_EVENT_IMAGE_OK && data) {
    const auto* img = static_cast<const scanner_image*>(data);
    page p;
    p.width = img->header.pixels_per_line;
    p.height = img->header.lines;
    // A format other than RGB is counted as one channel.
    p.channels = img->header.format == SANE_FRAME_RGB ? 3 : 1;
    p.depth = img->header.depth;
    p.line = img->header.bytes_per_line;
    const auto* bytes = static_cast<const uint8_t*>(img->data);
    // The pixels are copied, so a kept page does not depend on the driver's buffer after the
    // callback returns. The size is the full row length, padding included, times the rows.
    p.data.assign(bytes, bytes + size_t(p.line) * size_t(p.height));
    self.pages_.push_back(std::move(p));
  } else if (code == SCANNER_EVENT_SCAN_FINISHED) {
    ++self.finished_;
    // Without a length pointer the status is -1, the same value clear() leaves, so it cannot be
    // taken for success.
    self.status_ = len ? int(*len) : -1;
  } else if (code == SCANNER_EVENT_DEVICE_ARRIVED) {
    ++self.arrived_;
  }
  // Every event wakes the waiters, whatever its code; each waiter checks its own condition again.
  self.changed_.notify_all();
  return 0;
}

// The counters restart at 0 too. A count read before this call must not be used as the base of a
// wait after it, or the wait would look for too many events.
void events::clear() {
  std::lock_guard<std::mutex> lock(lock_);
  pages_.clear();
  finished_ = arrived_ = 0;
  status_ = -1;
}

std::vector<page> events::pages() {
  std::lock_guard<std::mutex> lock(lock_);
  return pages_;
}

int events::status() {
  std::lock_guard<std::mutex> lock(lock_);
  return status_;
}

int events::finished() {
  std::lock_guard<std::mutex> lock(lock_);
  return finished_;
}

int events::arrived() {
  std::lock_guard<std::mutex> lock(lock_);
  return arrived_;
}

// The condition runs with lock_ already held. It must read the members directly, because
// finished() and arrived() would lock the same non-recursive mutex again. After 120 seconds the
// result is whatever the condition gives then.
template <typename F>
bool events::wait(F done) {
  std::unique_lock<std::mutex> lock(lock_);
  return changed_.wait_for(lock, std::chrono::seconds(120), done);
}

bool events::wait_finished(int n) {
  return wait([&] { return finished_ >= n; });
}

bool events::wait_arrived(int n) {
  return wait([&] { return arrived_ >= n; });
}

// The backend, the processor factory and the empty event store are all in place before
// initialisation, so an arrival reported from that moment on is counted.
void family_fixture::start_driver() {
  ASSERT_TRUE(time_scaled);
  setenv("KX_USB_BACKEND", "sim", 1);
  kxsim::reset();
  set_image_processor_factory(&kx::pipeline::make_pipeline_processor);
  events::get().clear();
  ASSERT_EQ(kx_scanner_initialize(&events::callback), 0);
}

// Also works after a test whose open() failed early: the handle is then null and only the driver
// and the emulator are shut down.
void family_fixture::stop_driver() {
  if (handle_) kx_scanner_close(handle_, true);
  handle_ = nullptr;
  kx_scanner_uninitialize();
  kxsim::reset();
}

// `fields` is merged last and so can replace any key of the entry, including "paper". A failed
// ASSERT leaves only this method, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
void family_fixture::open(const family& f, const nlohmann::json& paper, const nlohmann::json& fields) {
  nlohmann::json entry = f.entry();
  entry["paper"] = paper;
  for (const auto& item : fields.items()) entry[item.key()] = item.value();
  // Read before plugging, so an arrival that comes before the wait begins still counts.
  const int before = events::get().arrived();
  std::string error;
  ASSERT_TRUE(kxsim::plug(entry, &error)) << error;
  ASSERT_TRUE(events::get().wait_arrived(before + 1)) << "the device never arrived";
  std::vector<scanner_info> list(8);
  int count = int(list.size());
  ASSERT_EQ(kx_scanner_enum(list.data(), &count), 0);
  ASSERT_GE(count, 1);
  // Opens the first device listed, which relies on the emulator having been reset and one device
  // plugged.
  const int ret = kx_scanner_open(&handle_, list[0].name);
  ASSERT_EQ(ret, 0) << kx_scanner_err_name(ret);
  ASSERT_NE(handle_, nullptr);
}

// `len` carries the bytes of the text alone, while the writable buffer has 256 zero bytes after
// it. "90°" is 4 bytes in UTF-8, so len is 4 and the buffer holds 260.
int family_fixture::set_text(const char* name, const std::string& value) {
  std::vector<char> data(value.begin(), value.end());
  data.resize(value.size() + 256, '\0');
  int len = int(value.size());
  return kx_scanner_set_parameter(handle_, name, data.data(), &len);
}

int family_fixture::set_bool(const char* name, bool value) {
  bool v = value;
  int len = sizeof(v);
  return kx_scanner_set_parameter(handle_, name, &v, &len);
}

// Uses EXPECT because a method that returns a value cannot use ASSERT. If the start fails there is
// no wait, and the caller gets the status and pages stored so far.
std::vector<page> family_fixture::scan(int* status) {
  const int before = events::get().finished();
  const int ret = kx_scanner_start(handle_);
  EXPECT_EQ(ret, 0) << kx_scanner_err_name(ret);
  if (ret == 0) {
    EXPECT_TRUE(events::get().wait_finished(before + 1)) << "no end of scan";
  }
  // Status and pages are fetched before clear() wipes both; clearing here lets the next scan begin
  // with an empty store.
  if (status) *status = events::get().status();
  std::vector<page> pages = events::get().pages();
  events::get().clear();
  return pages;
}

std::string family_fixture::log_text() {
  std::ifstream in(scanner_logger::instance().path());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace family_scan
