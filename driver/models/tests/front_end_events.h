// What the front end's event callback saw during a model family test: the
// pages with the sheet and side marker the emulator drew on them (read by
// the family's marker reader), device texts and errors, the end of every
// scan, arrivals and departures. One recorder per process; tests wait on it
// with a time limit that fails the test.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kx_scanner.h"
#include "sanitizer_timing.h"

namespace model_test {

struct page {
  int sheet = -1;  // -1: no marker found
  int side = -1;   // 0 front, 1 back
  int width = 0;
  int height = 0;
  int image_status = 0;  // low 4 bits of the image's flag
};

struct message {
  int code = 0;  // SCANNER_EVENT_ERROR or SCANNER_EVENT_DEVICE_MESSAGE
  std::string text;
  unsigned status = 0;
};

struct seen {
  std::vector<page> pages;
  std::vector<message> messages;
  std::vector<unsigned> ends;  // the status of every "scan finished"
  std::string end_text;        // the text of the last one
  int arrivals = 0;
  int departures = 0;

  std::vector<std::string> texts(int code) const {
    std::vector<std::string> out;
    for (const message& m : messages)
      if (m.code == code) out.push_back(m.text);
    return out;
  }
};

// The emulators' marker readers: 8-bit rows of 1, 3 or 4 channels; false
// when the page carries no marker.
using marker_reader = bool (*)(const uint8_t* pixels, int width, int height, int channels,
                               size_t stride, int& sheet, int& side);

class front_end_events {
 public:
  static front_end_events& instance() {
    static front_end_events e;
    return e;
  }
  static int callback(kx_scanner*, int code, void* data, unsigned* len, void*) {
    return instance().add(code, data, len);
  }

  // Forgets everything and reads the pages from now on with `reader`.
  void start(marker_reader reader) {
    std::lock_guard<std::mutex> lock(lock_);
    reader_ = reader;
    seen_ = seen();
  }
  void clear() {
    std::lock_guard<std::mutex> lock(lock_);
    seen_ = seen();
  }
  seen snapshot() {
    std::lock_guard<std::mutex> lock(lock_);
    return seen_;
  }
  // Waits until `done`(what was seen) holds; false after the limit. The
  // default limits only guard against a hang: a 50-sheet scan on a loaded
  // machine can take minutes, several times more under the sanitizers.
  template <typename F>
  bool wait(F done, std::chrono::milliseconds limit = std::chrono::seconds(300 * timing_slack)) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, limit, [&] { return done(seen_); });
  }

  std::vector<page> pages() { return snapshot().pages; }
  // The texts of one kind of event, or of both when code is 0.
  std::vector<message> messages(int code = 0) {
    std::vector<message> out;
    for (message& m : snapshot().messages)
      if (!code || m.code == code) out.push_back(std::move(m));
    return out;
  }
  std::vector<unsigned> finished() { return snapshot().ends; }
  // The status of the last "scan finished", -1 before any; its text.
  int last_status() {
    const auto ends = finished();
    return ends.empty() ? -1 : static_cast<int>(ends.back());
  }
  std::string last_text() { return snapshot().end_text; }
  int arrivals() { return snapshot().arrivals; }
  int departures() { return snapshot().departures; }

  bool wait_pages(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(300)) {
    return wait([n](const seen& s) { return s.pages.size() >= n; }, limit);
  }
  bool wait_finished(size_t n = 1, std::chrono::milliseconds limit = std::chrono::seconds(300)) {
    return wait([n](const seen& s) { return s.ends.size() >= n; }, limit);
  }
  bool wait_arrivals(int n, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    return wait([n](const seen& s) { return s.arrivals >= n; }, limit);
  }
  bool wait_departures(int n, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    return wait([n](const seen& s) { return s.departures >= n; }, limit);
  }

 private:
  int add(int code, void* data, unsigned* len) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      const char* text = static_cast<const char*>(data);
      if (code == SCANNER_EVENT_IMAGE_OK && data) {
        const auto* img = static_cast<const scanner_image*>(data);
        page p;
        p.width = img->header.pixels_per_line;
        p.height = img->header.lines;
        p.image_status = static_cast<int>(img->flag & 0x0F);
        const int channels = img->header.format == SANE_FRAME_RGB ? 3 : 1;
        if (!reader_ || img->header.depth != 8 ||
            !reader_(static_cast<const uint8_t*>(img->data), p.width, p.height, channels,
                     static_cast<size_t>(img->header.bytes_per_line), p.sheet, p.side))
          p.sheet = p.side = -1;
        seen_.pages.push_back(p);
      } else if (code == SCANNER_EVENT_ERROR || code == SCANNER_EVENT_DEVICE_MESSAGE) {
        seen_.messages.push_back({code, text ? text : "", len ? *len : 0});
      } else if (code == SCANNER_EVENT_SCAN_FINISHED) {
        seen_.ends.push_back(len ? *len : ~0u);
        seen_.end_text = text ? text : "";
      } else if (code == SCANNER_EVENT_DEVICE_ARRIVED) {
        ++seen_.arrivals;
      } else if (code == SCANNER_EVENT_DEVICE_LEFT) {
        ++seen_.departures;
      }
    }
    changed_.notify_all();
    return 0;
  }

  std::mutex lock_;
  std::condition_variable changed_;
  marker_reader reader_ = nullptr;
  seen seen_;
};

}  // namespace model_test
