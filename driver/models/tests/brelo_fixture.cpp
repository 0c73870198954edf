#include "brelo_fixture.h"

#include "engine/tests/stage_free_processor.h"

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

  int decode(int, const image_process_param& param, const decode_hints&) override {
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

events& events::instance() {
  static events e;
  return e;
}

int events::callback(kx_scanner*, int code, void* data, unsigned* len, void*) {
  events& self = instance();
  if (code == SCANNER_EVENT_QUERY_ASYNC) return 0;
  std::lock_guard<std::mutex> lock(self.lock_);
  if (code == SCANNER_EVENT_IMAGE_OK && data) {
    const auto* img = static_cast<const scanner_image*>(data);
    page p;
    p.image_status = static_cast<int>(img->flag & 0x0F);
    const int channels = img->header.format == SANE_FRAME_RGB ? 3 : 1;
    if (!kxsim::brelo::read_page_marker(static_cast<const uint8_t*>(img->data),
                                        img->header.pixels_per_line, img->header.lines, channels,
                                        static_cast<size_t>(img->header.bytes_per_line), p.sheet,
                                        p.side))
      p.sheet = p.side = -1;
    self.pages_.push_back(p);
  } else if (code == SCANNER_EVENT_DEVICE_MESSAGE && data) {
    self.messages_.emplace_back(static_cast<const char*>(data));
  } else if (code == SCANNER_EVENT_SCAN_FINISHED) {
    ++self.finished_;
    self.status_ = len ? static_cast<int>(*len) : -1;
    self.text_ = data ? static_cast<const char*>(data) : "";
  } else if (code == SCANNER_EVENT_DEVICE_ARRIVED) {
    ++self.arrivals_;
  }
  self.changed_.notify_all();
  return 0;
}

void events::clear() {
  std::lock_guard<std::mutex> lock(lock_);
  pages_.clear();
  messages_.clear();
  finished_ = arrivals_ = 0;
  status_ = -1;
  text_.clear();
}

std::vector<page> events::pages() {
  std::lock_guard<std::mutex> lock(lock_);
  return pages_;
}
std::vector<std::string> events::messages() {
  std::lock_guard<std::mutex> lock(lock_);
  return messages_;
}
int events::finished_count() {
  std::lock_guard<std::mutex> lock(lock_);
  return finished_;
}
int events::arrivals() {
  std::lock_guard<std::mutex> lock(lock_);
  return arrivals_;
}
int events::final_status() {
  std::lock_guard<std::mutex> lock(lock_);
  return status_;
}
std::string events::final_text() {
  std::lock_guard<std::mutex> lock(lock_);
  return text_;
}

bool events::wait_pages(size_t n, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(lock_);
  return changed_.wait_for(lock, limit, [&] { return pages_.size() >= n; });
}
bool events::wait_finished(int n, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(lock_);
  return changed_.wait_for(lock, limit, [&] { return finished_ >= n; });
}
bool events::wait_arrivals(int n, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(lock_);
  return changed_.wait_for(lock, limit, [&] { return arrivals_ >= n; });
}

void brelo_scan::SetUp() {
  setenv("KX_USB_BACKEND", "sim", 1);
  kxsim::reset();
  set_image_processor_factory(&make_decoder);
  events::instance().clear();
  ASSERT_EQ(kx_scanner_initialize(&events::callback), 0);
}

void brelo_scan::TearDown() {
  if (handle_) kx_scanner_close(handle_, true);
  handle_ = nullptr;
  kx_scanner_uninitialize();
  set_image_processor_factory(nullptr);
  kxsim::reset();
}

void brelo_scan::plug_and_open(const nlohmann::json& fields) {
  nlohmann::json entry = fields;
  entry["id"] = device_id;
  entry["model"] = "brelo";
  entry["vendor_id"] = kx::edition::brand_vendor_id;
  entry["product_id"] = kx::edition::product_group(1).front();
  entry["ports"] = {1};
  std::string error;
  ASSERT_TRUE(kxsim::plug(entry, &error)) << error;
  ASSERT_TRUE(events::instance().wait_arrivals(1));
  ASSERT_EQ(kx_scanner_open(&handle_, "Dornell DS-210"), 0);
  ASSERT_NE(handle_, nullptr);
}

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
  const int before = events::instance().finished_count();
  const int ret = kx_scanner_start(handle_);
  if (ret != SCANNER_ERR_OK) return ret;
  EXPECT_TRUE(events::instance().wait_finished(before + 1)) << "no end of scan";
  return events::instance().final_status();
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
  EXPECT_TRUE(v.empty()) << v.front();
  EXPECT_EQ(kxsim::pending(device_id, 0x81), 0u);
}

}  // namespace brelo_test
