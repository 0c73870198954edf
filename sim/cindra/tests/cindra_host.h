// The host's side of the wire for the Cindra emulator tests: a device
// plugged from a scenario entry with the edition's ids, opened through the
// emulator's provider, and the family's command blocks. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/sim_watch.h"
#include "cindra_model.h"
#include "cindra_protocol.h"
#include "edition.h"

namespace cindra_test {

inline constexpr const char* device_id = "cindra1";
using kxsim::cindra::block;

// An entry for the first product id of a Cindra-family group (3: Cindra
// code, 4: Dulvar code) with the given fields added.
inline nlohmann::json entry(nlohmann::json fields, int group = 3) {
  nlohmann::json e = {{"id", device_id}, {"model", "cindra"},
                      {"vendor_id", kx::edition::brand_vendor_id},
                      {"product_id", kx::edition::product_group(group).front()}, {"ports", {4}}};
  for (auto& item : fields.items()) e[item.key()] = item.value();
  return e;
}

class host {
 public:
  bool plug(const nlohmann::json& fields, int group = 3) {
    std::string error;
    if (!kxsim::plug(entry(fields, group), &error)) {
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

  int write(const std::vector<uint8_t>& bytes, unsigned timeout_ms = 1000) {
    int moved = 0;
    return handle_->bulk(kxsim::cindra::endpoint_out, const_cast<uint8_t*>(bytes.data()),
                         int(bytes.size()), &moved, timeout_ms);
  }
  int command(uint32_t c, uint32_t data = 0, uint32_t length = 0) {
    return write(kxsim::cindra::encode({c, data, length}));
  }
  // Reads up to `size` bytes in one transfer; *rc gets the result.
  std::vector<uint8_t> read(size_t size, unsigned timeout_ms = 2000, int* rc = nullptr) {
    std::vector<uint8_t> buf(size);
    int moved = 0;
    int r = handle_->bulk(kxsim::cindra::endpoint_in, buf.data(), int(size), &moved, timeout_ms);
    if (rc) *rc = r;
    buf.resize(size_t(moved));
    return buf;
  }
  // The 12-byte answer, or fails the test.
  block answer() {
    int rc = 0;
    auto bytes = read(kxsim::cindra::block_size, 2000, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(bytes.size(), kxsim::cindra::block_size);
    bytes.resize(kxsim::cindra::block_size);
    return kxsim::cindra::decode(bytes);
  }
  // Reads exactly `size` bytes over as many transfers as it takes.
  std::vector<uint8_t> read_all(size_t size, unsigned timeout_ms = 5000) {
    std::vector<uint8_t> out;
    while (out.size() < size) {
      int rc = 0;
      auto piece = read(std::min<size_t>(size - out.size(), 524288), timeout_ms, &rc);
      if (rc != 0 || piece.empty()) {
        ADD_FAILURE() << "image read stopped at " << out.size() << " of " << size << " (" << rc << ")";
        break;
      }
      out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
  }
  // Polls until the state is not idle (0); fails after `polls`.
  block poll(int polls = 100000) {
    for (int i = 0; i < polls; ++i) {
      command(kxsim::cindra::command::status);
      block b = answer();
      if (b[1] != kxsim::cindra::state::idle) return b;
      std::this_thread::yield();
    }
    ADD_FAILURE() << "the device stayed idle";
    return {};
  }

  template <typename Fn>
  void with_model(Fn fn) {
    ASSERT_TRUE(kxsim::with_model(device_id, [&](kxsim::model& m) {
      fn(dynamic_cast<kxsim::cindra::cindra_model&>(m));
    }));
  }

 private:
  sim_watch watch_;
  std::unique_ptr<usbscan::device_handle> handle_;
};

}  // namespace cindra_test
