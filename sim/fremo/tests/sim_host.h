// The host's side of the wire for the Fremo emulator tests: a device plugged
// from a scenario entry, opened through the emulator's provider, with the
// family's register requests. Test code only; not a driver.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../tests/sim_watch.h"
#include "sanitizer_timing.h"
#include "edition.h"
#include "fremo_model.h"

namespace fremo_test {

inline constexpr const char* device_id = "fremo1";

// A scenario entry for the edition's shipped device (a Fremo-family device
// created with the Galtu code), with the given fields added.
inline nlohmann::json entry(nlohmann::json fields) {
  const auto& row = kx::edition::supported_devices().front();
  nlohmann::json e = {{"id", device_id}, {"model", "fremo"}, {"vendor_id", row.vendor_id},
                      {"product_id", row.product_id}, {"ports", {3}}};
  for (auto& item : fields.items()) e[item.key()] = item.value();
  return e;
}

class host {
 public:
  // Plugs and opens the device.
  bool plug(const nlohmann::json& fields) {
    std::string error;
    if (!kxsim::plug(entry(fields), &error)) {
      ADD_FAILURE() << "plug: " << error;
      return false;
    }
    return open();
  }
  bool open() {
    usbscan::usb_device_info info;
    info.device_path = kxsim::device_path(device_id);
    handle_.reset();
    return watch_.provider().open(info, handle_) == 0;
  }
  usbscan::device_handle& h() { return *handle_; }

  int write(uint16_t reg, uint32_t v) {
    uint8_t d[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return handle_->control(0x40, 100, reg, 0, d, 4, 1000);
  }
  // The value, or fails the test.
  uint32_t read(uint16_t reg) {
    uint8_t d[4] = {};
    EXPECT_EQ(handle_->control(0xC0, 99, reg, 0, d, 4, 1000), 4) << "register " << reg;
    return uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
  }
  // False when the request fails (e.g. the device left).
  bool try_read(uint16_t reg, uint32_t& v) {
    uint8_t d[4] = {};
    if (handle_->control(0xC0, 99, reg, 0, d, 4, 1000) != 4) return false;
    v = uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
    return true;
  }
  // One interrupt packet within `wait_ms` (empty on a time-out).
  std::vector<uint8_t> packet(unsigned wait_ms = unsigned(limit_ms(5000).count())) {
    std::vector<uint8_t> p(64);
    int moved = 0;
    if (handle_->interrupt(0x83, p.data(), 64, &moved, wait_ms) != 0) return {};
    p.resize(size_t(moved));
    return p;
  }
  std::vector<uint8_t> bulk_read(size_t n, unsigned wait_ms = 2000) {
    std::vector<uint8_t> out;
    while (out.size() < n) {
      std::vector<uint8_t> piece(std::min<size_t>(n - out.size(), 524288));
      int moved = 0;
      if (handle_->bulk(0x86, piece.data(), int(piece.size()), &moved, wait_ms) != 0) break;
      out.insert(out.end(), piece.begin(), piece.begin() + moved);
      if (size_t(moved) < piece.size()) break;
    }
    return out;
  }
  int bulk_write(const std::vector<uint8_t>& d) {
    int moved = 0;
    int rc = handle_->bulk(0x05, const_cast<uint8_t*>(d.data()), int(d.size()), &moved, 2000);
    return rc != 0 ? rc : moved;
  }
  // Register write of 0, then at most n + 1 bytes.
  std::string fetch(uint16_t reg, size_t n) {
    EXPECT_EQ(write(reg, 0), 4);
    auto b = bulk_read(n + 1);
    return std::string(b.begin(), b.end());
  }
  template <typename F>
  void with(F fn) {
    kxsim::with_model(device_id, [&](kxsim::model& m) { fn(dynamic_cast<kxsim::fremo::fremo_model&>(m)); });
  }

 private:
  sim_watch watch_;
  std::unique_ptr<usbscan::device_handle> handle_;
};

inline uint32_t word_at(const std::vector<uint8_t>& p, size_t at) {
  return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
         uint32_t(p[at + 3]) << 24;
}

}  // namespace fremo_test
