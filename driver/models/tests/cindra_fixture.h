// A Cindra-family device on the emulator, opened through the driver's
// exports, with a stand-in for the image pipeline that gives the front and
// back pages of the device's side-by-side image; the front end's events go
// to the shared recorder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <thread>
#include <vector>

#include "edition.h"
#include "engine/image_processor.h"
#include "engine/tests/stage_free_processor.h"
#include "front_end_events.h"
#include "kx_scanner.h"
#include "models/kx_scanner_cindra.h"
#include "platform/driver_paths.h"
#include "processing_gate.h"
#include "sheet_image.h"
#include "sim.h"

namespace cindra_host_test {

inline constexpr const char* device_id = "cindra1";

// The front is the right half of the device's image (from column cols / 2),
// the back the left half; only duplex scans keep the back.
class side_by_side_processor : public stage_free_processor {
 public:
  using stage_free_processor::stage_free_processor;
  int decode(int, const image_process_param& param, const decode_hints&) override {
    model_test::processing_gate::instance().pass();
    cv::Mat img = cv::imdecode(raw_data_, cv::IMREAD_UNCHANGED);
    if (img.empty() || img.cols < 2) return SCANNER_ERR_DATA_DAMAGED;
    const int half = img.cols / 2;
    pages_.push_back(img(cv::Rect(half, 0, half, img.rows)).clone());
    if (param.is_duplex) pages_.push_back(img(cv::Rect(0, 0, half, img.rows)).clone());
    return SCANNER_ERR_OK;
  }
  int load_text_direction_ocr() override { return SCANNER_ERR_OK; }
  void free_text_direction_ocr() override {}
};

inline std::unique_ptr<image_processor> make_side_by_side(int model, bool advanced) {
  return std::make_unique<side_by_side_processor>(model, advanced);
}

using events = model_test::front_end_events;

// A scenario entry for a device of product group 3 (Cindra code) or 4
// (Dulvar code) with the given fields.
inline nlohmann::json entry(const nlohmann::json& fields, int group = 3) {
  nlohmann::json e = {{"id", device_id},
                      {"model", "cindra"},
                      {"vendor_id", kx::edition::brand_vendor_id},
                      {"product_id", kx::edition::product_group(group).front()},
                      {"ports", {4}},
                      {"feed_ms", 0}};
  for (auto& item : fields.items()) e[item.key()] = item.value();
  return e;
}

class cindra_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KX_USB_BACKEND", "sim", 1);
    kxsim::reset();
    root_ = getenv("KX_TEST_ROOT") ? getenv("KX_TEST_ROOT") : "/tmp";
    set_driver_module_path((root_ + "/libscanner.so").c_str());
    set_image_processor_factory(make_side_by_side);
    events::instance().start(kxsim::cindra::read_side_marker);
    ASSERT_EQ(kx_scanner_initialize(&events::callback), 0);
  }
  void TearDown() override {
    model_test::processing_gate::instance().release();
    if (handle_) kx_scanner_close(handle_, true);
    handle_ = nullptr;
    kx_scanner_uninitialize();
    set_image_processor_factory(nullptr);
    kxsim::reset();
  }

  // Plugs the device and opens it by the name the driver lists.
  kx_scanner_cindra* open(const nlohmann::json& fields, int group = 3) {
    std::string error;
    if (!kxsim::plug(entry(fields, group), &error)) {
      ADD_FAILURE() << "plug: " << error;
      return nullptr;
    }
    return open_plugged();
  }
  kx_scanner_cindra* open_plugged() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      std::vector<scanner_info> list(8);
      int count = int(list.size());
      if (kx_scanner_enum(list.data(), &count) == 0 && count > 0) {
        const int ret = kx_scanner_open(&handle_, list[0].name);
        if (ret != 0) {
          ADD_FAILURE() << "open: " << kx_scanner_err_name(ret);
          return nullptr;
        }
        return dynamic_cast<kx_scanner_cindra*>(handle_);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the device never showed up";
    return nullptr;
  }

  int set_text(const char* name, const char* value) {
    std::vector<char> buf(value, value + strlen(value) + 1);
    buf.resize(256, '\0');
    int len = int(strlen(value));
    return kx_scanner_set_parameter(handle_, name, buf.data(), &len);
  }

  // The scan ends with one more "scan finished"; answers its status.
  unsigned scan_to_end() {
    const size_t before = events::instance().finished().size();
    EXPECT_EQ(kx_scanner_start(handle_), 0);
    EXPECT_TRUE(events::instance().wait_finished(before + 1));
    auto f = events::instance().finished();
    return f.empty() ? ~0u : f.back();
  }

  void expect_clean_wire() {
    EXPECT_EQ(kxsim::pending(device_id, 0x82), 0u);
    const auto v = kxsim::violations(device_id);
    EXPECT_TRUE(v.empty()) << v.front();
  }

  kx_scanner* handle_ = nullptr;
  std::string root_;
};

}  // namespace cindra_host_test
