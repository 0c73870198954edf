/*
 * Runs scans through the driver's exported functions against an emulated USB device. Setup selects
 * the emulator, installs a decoder that turns the raw block record into pages, and starts the
 * event collector before the driver is initialised with its callback. A test must then plug and
 * open the device, since the option, control and scan helpers all use the shared handle. Scans are
 * awaited through the event collector, while sent commands and protocol violations are read from
 * the emulator under one fixed device id.
 */
#include "brelo_fixture.h"

#include "engine/tests/stage_free_processor.h"
#include "processing_gate.h"

#include <cstdlib>
#include <cstring>

#include <opencv2/imgcodecs.hpp>

#include "brelo/page_image.h"
#include "edition.h"
#include "engine/image_processor.h"
#include "sim.h"

namespace brelo_test {
namespace {

// Decodes the block record (1023 payload bytes and a side marker per 1024)
// into its front and, for duplex, its back page; no other stage acts.
class record_decoder : public stage_free_processor {
 public:
  using stage_free_processor::stage_free_processor;

  // Sorts the blocks by their last byte: 0 adds the 1023 payload bytes to the front, any other
  // value to the back. A trailing piece shorter than 1024 bytes is ignored. If the back fails to
  // decode, the front page is already in pages_.
  int decode(int, const image_process_param& param, const decode_hints&) override {
    model_test::processing_gate::instance().pass();
    std::vector<uint8_t> front, back;
    for (size_t at = 0; at + 1024 <= raw_data_.size(); at += 1024) {
      auto& side = raw_data_[at + 1023] == 0 ? front : back;
      side.insert(side.end(), raw_data_.begin() + at, raw_data_.begin() + at + 1023);
    }
    for (const auto* side : {&front, &back}) {
      if (side == &back && !param.is_duplex) break;
      cv::Mat page = cv::imdecode(*side, cv::IMREAD_UNCHANGED);
      if (page.empty()) return SCANNER_ERR_DATA_DAMAGED;
      pages_.push_back(page);
    }
    return SCANNER_ERR_OK;
  }
  int load_text_direction_ocr() override { return 0; }
  void free_text_direction_ocr() override {}
};

std::unique_ptr<image_processor> make_decoder(int model, bool advanced) {
  return std::make_unique<record_decoder>(model, advanced);
}

const char* const device_id = "brelo1";

}  // namespace

void brelo_scan::SetUp() {
  // The backend and the processor factory are set before the driver is initialised, so it never
  // runs without them.
  setenv("KX_USB_BACKEND", "sim", 1);
  kxsim::reset();
  set_image_processor_factory(&make_decoder);
  events::instance().start(kxsim::brelo::read_page_marker);
  ASSERT_EQ(kx_scanner_initialize(&events::callback), 0);
}

void brelo_scan::TearDown() {
  // Decoding passes through this gate, so it is released before the close, which could otherwise
  // wait on a held page.
  model_test::processing_gate::instance().release();
  if (handle_) kx_scanner_close(handle_, true);
  handle_ = nullptr;
  kx_scanner_uninitialize();
  set_image_processor_factory(nullptr);
  kxsim::reset();
}

void brelo_scan::plug_and_open(const nlohmann::json& fields) {
  nlohmann::json entry = fields;
  // Written after the copy, so the fixed keys override any of the same name in the given fields.
  entry["id"] = device_id;
  entry["model"] = "brelo";
  entry["vendor_id"] = kx::edition::brand_vendor_id;
  entry["product_id"] = kx::edition::product_group(1).front();
  entry["ports"] = {1};
  std::string error;
  ASSERT_TRUE(kxsim::plug(entry, &error)) << error;
  // Opening by name has to wait until the driver has announced the device.
  ASSERT_TRUE(events::instance().wait_arrivals(1));
  ASSERT_EQ(kx_scanner_open(&handle_, "Dornell DS-210"), 0);
  ASSERT_NE(handle_, nullptr);
}

// Passes a zero-padded 256-byte buffer, but a length that counts only the value's bytes: "A4"
// gives 2.
int brelo_scan::set_text(const char* name, const std::string& value) {
  std::vector<char> data(value.begin(), value.end());
  data.resize(256, '\0');
  int len = static_cast<int>(value.size());
  return kx_scanner_set_parameter(handle_, name, data.data(), &len);
}

int brelo_scan::control_int(unsigned code, int& value) {
  unsigned len = 8;
  int64_t wide = value;
  const int ret = kx_scanner_control(handle_, code, &wide, &len);
  value = static_cast<int>(wide);
  return ret;
}

int brelo_scan::scan() {
  // Counted before the start, so a scan that ends very quickly isn't missed. With 2 scans
  // finished, the wait is for the third.
  const size_t before = events::instance().finished().size();
  const int ret = kx_scanner_start(handle_);
  if (ret != SCANNER_ERR_OK) return ret;
  EXPECT_TRUE(events::instance().wait_finished(before + 1)) << "no end of scan";
  return events::instance().last_status();
}

std::vector<uint32_t> brelo_scan::commands_sent() {
  std::vector<uint32_t> out;
  for (const auto& t : kxsim::trace(device_id)) {
    if (t.kind != kxsim::transfer_kind::bulk || (t.endpoint & 0x80) || t.transferred != 12) continue;
    uint32_t cmd;
    memcpy(&cmd, t.data.data(), 4);
    out.push_back(cmd);
  }
  return out;
}

void brelo_scan::expect_no_violations() {
  const auto v = kxsim::violations(device_id);
  // The message is evaluated only on failure, so front() isn't called on an empty list.
  EXPECT_TRUE(v.empty()) << v.front();
  EXPECT_EQ(kxsim::pending(device_id, 0x81), 0u);
}

}  // namespace brelo_test
