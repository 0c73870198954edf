// A small command-line front end over the driver's exports: opens the first
// connected scanner, sets a few options, scans and writes every finished page
// as an image file.
//
//   kxscan [-o folder] [-f jpg|png|bmp|tif] [--simplex] [--mode colour|gray|bw]
//          [--dpi N] [--wait seconds]
#include "kx_scanner.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Runs one scan and turns its events into files. main reads the options, starts the driver, waits
// up to ten seconds for a device and opens the first one; scan then applies the settings, starts
// the device and sleeps until the end is reported. Meanwhile on_event writes each page as it is
// delivered and records paths, errors and the final status in the_session, waking the waiter
// through its condition variable. The exit code is 2 for bad usage, 0 when at least one page was
// written, otherwise 1.
struct options {
  std::string folder = ".";
  std::string format = "jpg";
  bool duplex = true;
  std::string mode;  // empty: the device's default
  int dpi = 0;       // 0: the device's default
  int wait_seconds = 120;
};

// The lock guards the fields that on_event changes. opts is read without it, which holds because
// main fills it before the driver starts and nothing changes it later.
struct session {
  std::mutex lock;
  std::condition_variable changed;
  int arrived = 0;
  bool finished = false;
  int status = 0;
  std::string end_text;
  std::vector<std::string> written;
  std::vector<std::string> errors;
  options opts;
};

session the_session;

// Returns the path written, or an empty string when the depth is neither 8 nor 1 or the file
// cannot be written. Called with the session lock held.
std::string write_page(const scanner_image& img, size_t number) {
  const SANE_Parameters& h = img.header;
  if (h.depth != 8 && h.depth != 1) return {};
  const int channels = h.format == SANE_FRAME_RGB ? 3 : 1;
  cv::Mat page;
  if (h.depth == 8) {
    // A view of the event's buffer using its own row stride, without a copy; the conversion or
    // clone below gives page its own pixels. Colour is swapped because imwrite expects BGR order.
    const cv::Mat lent(h.lines, h.pixels_per_line, channels == 3 ? CV_8UC3 : CV_8UC1, img.data,
                       static_cast<size_t>(h.bytes_per_line));
    if (channels == 3)
      cv::cvtColor(lent, page, cv::COLOR_RGB2BGR);
    else
      page = lent.clone();
  } else {
    page.create(h.lines, h.pixels_per_line, CV_8UC1);
    const auto* bits = static_cast<const uint8_t*>(img.data);
    for (int y = 0; y < h.lines; ++y)
      for (int x = 0; x < h.pixels_per_line; ++x) {
        // The highest bit is the leftmost pixel and a set bit is black: x = 10 reads byte 1 of the
        // row with mask 0x80 >> 2 = 0x20.
        const bool black = bits[y * h.bytes_per_line + x / 8] & (0x80 >> (x % 8));
        page.at<uint8_t>(y, x) = black ? 0 : 255;
      }
  }
  char name[64];
  // Page 7 as jpg becomes "/page-0007.jpg". Numbers start at 1 in every run, so files of an
  // earlier run in the same folder are overwritten.
  snprintf(name, sizeof(name), "/page-%04zu.", number);
  const std::string path = the_session.opts.folder + name + the_session.opts.format;
  return cv::imwrite(path, page) ? path : std::string();
}

int on_event(kx_scanner*, int code, void* data, unsigned* len, void*) {
  session& s = the_session;
  // Held while the page is encoded and written, so scan cannot read the lists halfway through an
  // event.
  std::lock_guard<std::mutex> guard(s.lock);
  switch (code) {
    case SCANNER_EVENT_DEVICE_ARRIVED: ++s.arrived; break;
    case SCANNER_EVENT_IMAGE_OK:
      if (data) {
        // The number follows the pages written so far: if page 3 fails, the next good page becomes
        // number 3 and the files have no gap.
        const std::string path = write_page(*static_cast<const scanner_image*>(data), s.written.size() + 1);
        if (path.empty())
          s.errors.push_back("a page could not be written");
        else
          s.written.push_back(path);
      }
      break;
    case SCANNER_EVENT_ERROR:
      s.errors.push_back(data ? static_cast<const char*>(data) : "error");
      break;
    case SCANNER_EVENT_SCAN_FINISHED:
      s.finished = true;
      // For this event len carries the final status code rather than a length, and data an
      // optional text.
      s.status = len ? static_cast<int>(*len) : 0;
      s.end_text = data ? static_cast<const char*>(data) : "";
      break;
    default: break;
  }
  s.changed.notify_all();
  return 0;
}

// The call takes a writable buffer, so the text is copied into one with 256 spare zero bytes; len
// counts the text alone. "page" settings in Chinese count their encoded bytes, not characters.
int set_text(kx_scanner* h, const char* name, const std::string& value) {
  std::vector<char> data(value.begin(), value.end());
  data.resize(value.size() + 256, '\0');
  int len = static_cast<int>(value.size());
  return kx_scanner_set_parameter(h, name, data.data(), &len);
}

int set_int(kx_scanner* h, const char* name, int value) {
  int len = sizeof(value);
  return kx_scanner_set_parameter(h, name, &value, &len);
}

// Both codes count as success; scan prints a message for other answers to a setting and goes on
// with the scan.
bool accepted(int ret) { return ret == SCANNER_ERR_OK || ret == SCANNER_ERR_RELOAD_OPT_PARAM; }

// An option that lacks its value falls through to the final else and is refused. Numbers go
// through atoi, so "--dpi abc" gives 0, which keeps the device's default. The mode is not checked
// here but in main.
bool parse(int argc, char** argv, options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "-o" && has_value)
      o.folder = argv[++i];
    else if (a == "-f" && has_value)
      o.format = argv[++i];
    else if (a == "--simplex")
      o.duplex = false;
    else if (a == "--mode" && has_value)
      o.mode = argv[++i];
    else if (a == "--dpi" && has_value)
      o.dpi = atoi(argv[++i]);
    else if (a == "--wait" && has_value)
      o.wait_seconds = atoi(argv[++i]);
    else
      return false;
  }
  return o.format == "jpg" || o.format == "png" || o.format == "bmp" || o.format == "tif";
}

// The option texts of the colour modes.
const char* mode_text(const std::string& mode) {
  if (mode == "colour" || mode == "color") return "24位彩色";
  if (mode == "gray" || mode == "grey") return "256级灰度";
  if (mode == "bw") return "黑白";
  return nullptr;
}

int scan(kx_scanner* h) {
  session& s = the_session;
  const options& o = s.opts;
  if (!accepted(set_text(h, "page", o.duplex ? "双面" : "单面")))
    fprintf(stderr, "kxscan: the device refused the page setting\n");
  if (!o.mode.empty()) {
    // mode_text cannot return null here, since main refuses unknown modes before starting the
    // driver; a std::string must not be built from null.
    const int ret = set_text(h, "mode", mode_text(o.mode));
    if (!accepted(ret)) fprintf(stderr, "kxscan: mode: %s\n", kx_scanner_err_name(ret));
  }
  if (o.dpi) {
    const int ret = set_int(h, "resolution", o.dpi);
    if (!accepted(ret)) fprintf(stderr, "kxscan: resolution: %s\n", kx_scanner_err_name(ret));
  }
  const int ret = kx_scanner_start(h);
  if (ret != SCANNER_ERR_OK) {
    fprintf(stderr, "kxscan: start: %s\n", kx_scanner_err_name(ret));
    return 1;
  }
  std::unique_lock<std::mutex> lock(s.lock);
  // The limit covers the whole scan, not each page. finished stays set, so an end reported before
  // this wait began is still seen.
  if (!s.changed.wait_for(lock, std::chrono::seconds(o.wait_seconds), [&] { return s.finished; })) {
    fprintf(stderr, "kxscan: no end of scan within %d s\n", o.wait_seconds);
    return 1;
  }
  for (const std::string& e : s.errors) fprintf(stderr, "kxscan: %s\n", e.c_str());
  // The end of a batch (no paper left) is the normal end.
  if (s.status != SCANNER_ERR_OK && s.status != SCANNER_ERR_DEVICE_NO_PAPER)
    fprintf(stderr, "kxscan: scan ended with %s %s\n", kx_scanner_err_name(s.status), s.end_text.c_str());
  printf("kxscan: %zu page(s) written to %s\n", s.written.size(), o.folder.c_str());
  // One written page is enough for exit code 0, even when the scan ended with an error printed
  // above.
  return s.written.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  session& s = the_session;
  if (!parse(argc, argv, s.opts) || (!s.opts.mode.empty() && !mode_text(s.opts.mode))) {
    fprintf(stderr,
            "usage: kxscan [-o folder] [-f jpg|png|bmp|tif] [--simplex] [--mode colour|gray|bw] "
            "[--dpi N] [--wait seconds]\n");
    return 2;
  }
  if (kx_scanner_initialize(&on_event) != SCANNER_ERR_OK) {
    fprintf(stderr, "kxscan: the driver did not start\n");
    return 1;
  }
  scanner_info devices[8];
  int count = 0;
  // A single deadline for all rounds of the loop: further arrivals do not extend the ten seconds.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (true) {
    // Set again in each round, because the call takes the array's capacity in count and returns
    // the number of devices in it.
    count = 8;
    if (kx_scanner_enum(devices, &count) == SCANNER_ERR_OK && count > 0) break;
    std::unique_lock<std::mutex> lock(s.lock);
    const int seen = s.arrived;
    if (!s.changed.wait_until(lock, limit, [&] { return s.arrived > seen; })) {
      fprintf(stderr, "kxscan: no scanner connected\n");
      kx_scanner_uninitialize();
      return 1;
    }
  }
  kx_scanner* handle = nullptr;
  int ret = kx_scanner_open(&handle, devices[0].name);
  if (ret != SCANNER_ERR_OK) {
    fprintf(stderr, "kxscan: open %s: %s\n", devices[0].name, kx_scanner_err_name(ret));
    kx_scanner_uninitialize();
    return 1;
  }
  printf("kxscan: scanning with %s\n", devices[0].name);
  ret = scan(handle);
  // scan has released the session lock by now, so an event delivered during the close can still
  // take it.
  kx_scanner_close(handle, true);
  kx_scanner_uninitialize();
  return ret;
}
