// A Fremo-family device on the emulator, driven through the driver's
// exported interface: pages arrive as image events and are identified by the
// marker the emulator draws on every sheet side.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <utility>
#include <vector>

#include "edition.h"
#include "engine/image_processor.h"
#include "engine/tests/stage_free_processor.h"
#include "fremo/page_render.h"
#include "front_end_events.h"
#include "kx_scanner.h"
#include "sim.h"

namespace fremo_host {

inline const bool time_scaled = [] { return setenv("KX_TIME_SCALE", "0.05", 1) == 0; }();

inline constexpr const char* device_id = "fremo1";

// Stands in for the image pipeline: every raw image becomes one page as the
// device sent it.
class decode_only : public stage_free_processor {
 public:
  using stage_free_processor::stage_free_processor;
  int decode(int, const image_process_param&, const decode_hints&) override {
    cv::Mat page = cv::imdecode(raw_data_, cv::IMREAD_UNCHANGED);
    pages_.clear();
    if (!page.empty()) pages_.push_back(page);
    return page.empty() ? SCANNER_ERR_NO_DATA : SCANNER_ERR_OK;
  }
  int load_text_direction_ocr() override { return 0; }
  void free_text_direction_ocr() override {}

  static std::unique_ptr<image_processor> make(int model, bool advanced) {
    return std::make_unique<decode_only>(model, advanced);
  }
};

struct scan_events {
  std::vector<std::pair<int, int>> pages;  // (sheet, side); (-1, -1) when unreadable
  std::vector<std::string> errors;
  std::vector<std::string> messages;
  int finished = 0;
  int status = -1;
  std::string text;
  int left = 0;
  int arrived = 0;
};

inline scan_events to_scan_events(const model_test::seen& s) {
  scan_events e;
  for (const model_test::page& p : s.pages) e.pages.emplace_back(p.sheet, p.side);
  e.errors = s.texts(SCANNER_EVENT_ERROR);
  e.messages = s.texts(SCANNER_EVENT_DEVICE_MESSAGE);
  e.finished = static_cast<int>(s.ends.size());
  e.status = s.ends.empty() ? -1 : static_cast<int>(s.ends.back());
  e.text = s.end_text;
  e.left = s.departures;
  e.arrived = s.arrivals;
  return e;
}

// The shared recorder of the front end's events, seen as scan_events.
class recorder {
 public:
  static recorder& get() {
    static recorder r;
    return r;
  }
  static int callback(kx_scanner* h, int code, void* data, unsigned* len, void* param) {
    return model_test::front_end_events::callback(h, code, data, len, param);
  }
  void clear() { events().start(kxsim::fremo::read_page_marker); }
  scan_events snapshot() { return to_scan_events(events().snapshot()); }
  // The limit only ends a wait that would never end: scans in sanitizer
  // builds on a loaded machine take minutes.
  template <typename F>
  bool wait(F condition, std::chrono::milliseconds limit = std::chrono::seconds(300)) {
    return events().wait([&](const model_test::seen& s) { return condition(to_scan_events(s)); },
                         limit);
  }
  bool wait_finished(int count = 1) {
    return wait([count](const scan_events& e) { return e.finished >= count; });
  }

 private:
  static model_test::front_end_events& events() { return model_test::front_end_events::instance(); }
};

// The shipped device's scenario entry with the given fields.
inline nlohmann::json entry(const nlohmann::json& fields) {
  const auto& row = kx::edition::supported_devices().front();
  nlohmann::json e = {{"id", device_id},
                      {"model", "fremo"},
                      {"vendor_id", row.vendor_id},
                      {"product_id", row.product_id},
                      {"ports", {4}},
                      // A bus of its own: the exclusive-use key of the device
                      // is shared by every process on the machine.
                      {"bus", 41}};
  for (const auto& item : fields.items()) e[item.key()] = item.value();
  return e;
}

inline nlohmann::json paper(int sheets, nlohmann::json conditions = nlohmann::json::array()) {
  return {{"sheets", sheets}, {"size", "A4"}, {"conditions", conditions}};
}

class fremo_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(time_scaled);
    setenv("KX_USB_BACKEND", "sim", 1);
    kxsim::reset();
    set_image_processor_factory(&decode_only::make);
    recorder::get().clear();
    ASSERT_EQ(kx_scanner_initialize(&recorder::callback), 0);
  }
  void TearDown() override {
    if (handle_) kx_scanner_close(handle_, true);
    handle_ = nullptr;
    kx_scanner_uninitialize();
    set_image_processor_factory(nullptr);
    kxsim::reset();
  }

  // Plugs the device and opens it through the exports.
  void open(const nlohmann::json& fields) {
    const int before = recorder::get().snapshot().arrived;
    std::string error;
    ASSERT_TRUE(kxsim::plug(entry(fields), &error)) << error;
    open_after_arrival(before);
  }
  // Opens the device once its arrival number `before` + 1 was announced.
  void open_after_arrival(int before) {
    ASSERT_TRUE(recorder::get().wait([before](const scan_events& e) { return e.arrived > before; }));
    const char* product = kx::edition::supported_devices().front().product_name;
    handle_ = nullptr;
    const int ret = kx_scanner_open(&handle_, product);
    ASSERT_EQ(ret, 0) << kx_scanner_err_name(ret);
    ASSERT_NE(handle_, nullptr);
  }
  int set_text(const char* name, const std::string& value) {
    std::vector<char> data(value.begin(), value.end());
    data.resize(value.size() + 64, '\0');
    int len = static_cast<int>(value.size());
    return kx_scanner_set_parameter(handle_, name, data.data(), &len);
  }
  void simplex() { EXPECT_EQ(set_text("page", "单面"), 0); }

  // One scan to its end event.
  scan_events scan() {
    const int before = recorder::get().snapshot().finished;
    const int ret = kx_scanner_start(handle_);
    EXPECT_EQ(ret, 0) << kx_scanner_err_name(ret);
    EXPECT_TRUE(recorder::get().wait_finished(before + 1)) << "no end of scan";
    return recorder::get().snapshot();
  }
  static std::vector<std::string> violations() { return kxsim::violations(device_id); }

  kx_scanner* handle_ = nullptr;
};

// The (sheet, side) list of sheets first..last in feed order.
inline std::vector<std::pair<int, int>> expected_pages(int first, int last, bool duplex) {
  std::vector<std::pair<int, int>> out;
  for (int s = first; s <= last; ++s) {
    out.emplace_back(s, 0);
    if (duplex) out.emplace_back(s, 1);
  }
  return out;
}

}  // namespace fremo_host
