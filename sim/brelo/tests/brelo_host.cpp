/*
 * Plays the host against the emulated device. plug() registers the device under the id "brelo1"
 * and open_device() opens that same id, so it has to be plugged first; command(), answer() and
 * read_bytes() then move bytes through the handle, out on endpoint 0x02 and in on 0x81.
 * split_record() works on bytes alone and sorts the blocks of an image record by side.
 */
#include "brelo_host.h"

#include "edition.h"

extern "C" void kxsim_make_provider(std::shared_ptr<usbscan::provider>* out);

namespace brelo_test {

bool plug(const nlohmann::json& fields, std::string* error) {
  nlohmann::json entry = fields;
  entry["id"] = "brelo1";
  entry["model"] = "brelo";
  entry["vendor_id"] = kx::edition::brand_vendor_id;
  entry["product_id"] = kx::edition::product_group(1).front();
  return kxsim::plug(entry, error);
}

std::unique_ptr<usbscan::device_handle> open_device() {
  static std::shared_ptr<usbscan::provider> provider = [] {
    std::shared_ptr<usbscan::provider> p;
    kxsim_make_provider(&p);
    return p;
  }();
  usbscan::usb_device_info info;
  info.device_path = kxsim::device_path("brelo1");
  std::unique_ptr<usbscan::device_handle> h;
  if (provider->open(info, h) != 0) return nullptr;
  return h;
}

// Padding zeros stay in the sides. A record of 3000 bytes clears blocks_ok, and its last 952 bytes
// are left out.
sides split_record(const std::vector<uint8_t>& record) {
  sides s;
  s.blocks_ok = record.size() % 1024 == 0;
  for (size_t at = 0; at + 1024 <= record.size(); at += 1024) {
    const uint8_t marker = record[at + 1023];
    auto& to = marker == 0 ? s.front : s.back;
    if (marker != 0 && marker != 255) s.blocks_ok = false;
    else to.insert(to.end(), record.begin() + long(at), record.begin() + long(at + 1023));
  }
  return s;
}

bool command(usbscan::device_handle& h, uint32_t cmd, uint32_t data, uint32_t length) {
  uint8_t b[12];
  const uint32_t v[3] = {cmd, data, length};
  // Little-endian words: i / 4 picks the word and i % 4 its byte, so data 0xFFFF goes out as FF FF
  // 00 00.
  for (int i = 0; i < 12; ++i) b[i] = uint8_t(v[i / 4] >> (8 * (i % 4)));
  int moved = 0;
  return h.bulk(0x02, b, 12, &moved, 2000) == 0 && moved == 12;
}

bool answer(usbscan::device_handle& h, uint32_t& value, uint32_t& length) {
  uint8_t b[12];
  int moved = 0;
  if (h.bulk(0x81, b, 12, &moved, 2000) != 0 || moved != 12) return false;
  auto le = [&](int at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  };
  value = le(4);
  length = le(8);
  return true;
}

std::vector<uint8_t> read_bytes(usbscan::device_handle& h, size_t n) {
  std::vector<uint8_t> out(n);
  size_t at = 0;
  while (at < n) {
    int moved = 0;
    // A failed or empty transfer ends the loop; callers see it by the shorter result.
    if (h.bulk(0x81, out.data() + at, int(n - at), &moved, 2000) != 0 || moved <= 0) break;
    at += size_t(moved);
  }
  out.resize(at);
  return out;
}

}  // namespace brelo_test
