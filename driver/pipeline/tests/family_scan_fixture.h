// Scans of the three model families over their emulated devices, through the
// driver's exports and its own image pipeline. Every finished page is kept
// with its pixels, so a test can read the sheet's marker and look at what
// the processing options did to the known content.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "kx_scanner.h"

namespace family_scan {

// A finished page as the front end got it.
struct page {
  int width = 0;
  int height = 0;
  int channels = 0;
  int depth = 0;
  int line = 0;
  std::vector<uint8_t> data;

  // 8-bit gray pixels: 1-bit rows unpacked (a set bit is white), colour
  // rows averaged.
  cv::Mat gray() const;
};

using marker_reader = bool (*)(const uint8_t*, int, int, int, size_t, int&, int&);

struct family {
  const char* name;
  const char* device_id;
  // The scenario entry without its paper.
  nlohmann::json (*entry)();
  marker_reader read_marker;
  // The device sends the whole bed and the driver crops, deskews, drops
  // colours and turns pages (Brelo, Cindra); a Fremo device does that itself.
  bool host_processing;
  // The filter options that drop the colour of the band the emulator draws
  // on every colour front and that drop another colour, and the band's
  // middle as a fraction of the height.
  const char* band_drop;
  const char* band_keep;
  double band_middle;
  // The sheet number and side of a page; (-1, -1) without a marker.
  std::pair<int, int> marker(const cv::Mat& gray) const;
};

const family& fremo();
const family& brelo();
const family& cindra();

// The events of the current scan.
class events {
 public:
  static events& get();
  static int callback(kx_scanner*, int code, void* data, unsigned* len, void*);
  void clear();
  std::vector<page> pages();
  int status();
  // Waits for the n-th "scan finished" or "device arrived", failing the test
  // after a limit generous enough for a loaded machine.
  bool wait_finished(int n);
  bool wait_arrived(int n);
  int finished();
  int arrived();

 private:
  template <typename F>
  bool wait(F done);
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<page> pages_;
  int finished_ = 0;
  int arrived_ = 0;
  int status_ = -1;
};

// Size in pixels of `mm` at 200 dpi, as the emulators render it.
int pixels(double mm);

class family_fixture {
 protected:
  void start_driver();
  void stop_driver();
  // Plugs the family's device holding `paper`, then opens it.
  void open(const family& f, const nlohmann::json& paper, const nlohmann::json& fields = {});
  int set_text(const char* name, const std::string& value);
  int set_bool(const char* name, bool value);
  // One scan to its end; the finished pages.
  std::vector<page> scan(int* status = nullptr);
  // The driver's log so far.
  static std::string log_text();

  kx_scanner* handle_ = nullptr;
};

}  // namespace family_scan
