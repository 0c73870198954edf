// A host's scan over the emulator's wire, for the device tests: sends the
// configuration word and a block, starts, and reads packets and images
// until STOPSCAN. Test code only.
#pragma once

#include <cstring>
#include <functional>
#include <map>

#include "sim_host.h"

namespace fremo_test {

// A 4308-byte block with the fields the device acts on, at the offsets of
// the wire format.
struct block_fields {
  uint8_t pixtype = 2;
  float dpi = 200;
  bool duplex = true;
  uint16_t scannum = 0xFFFF;
  std::map<size_t, uint8_t> bytes;  // further single-byte fields by offset
};

inline std::vector<uint8_t> make_block(const block_fields& f) {
  std::vector<uint8_t> b(4308, 0);
  b[8] = f.duplex ? 1 : 0;
  b[12] = f.pixtype;
  std::memcpy(&b[24], &f.dpi, 4);
  b[80] = uint8_t(f.scannum);
  b[81] = uint8_t(f.scannum >> 8);
  for (const auto& [at, v] : f.bytes) b[at] = v;
  return b;
}

// Configuration word: A4 (1), colour, class 1, ultrasonic check.
inline constexpr uint32_t default_word = 0x161;

struct scan_result {
  std::vector<std::pair<int, int>> pages;  // (sheet, side) of each image, in order
  std::vector<std::pair<uint32_t, uint32_t>> events;  // (type, code) of packets other than 4/0 and 6
  std::vector<std::string> texts;
  int short_packets = 0;
  int stopscans = 0;
  bool lost = false;  // the interrupt read failed (device gone or silent)
};

// Reads every waiting image; a failed request marks the device lost.
inline void take_images(host& h, scan_result& r) {
  uint32_t count = 0, size = 0;
  while (h.try_read(7, count) && count > 0) {
    if (!h.try_read(9, size) || h.write(8, 1) != 4) break;
    ASSERT_NE(size, 0xFFFFFFFFu);
    auto bytes = h.bulk_read(size);
    if (bytes.size() != size) break;
    int sheet = 0, side = -1;
    EXPECT_TRUE(kxsim::fremo::read_page_marker(bytes, sheet, side));
    r.pages.emplace_back(sheet, side);
    if (h.write(12, 1) != 4) break;
  }
}

inline void send_settings(host& h, uint32_t word, const std::vector<uint8_t>& block) {
  ASSERT_EQ(h.write(15, word), 4);
  ASSERT_EQ(h.write(20, uint32_t(block.size())), 4);
  ASSERT_EQ(h.bulk_write(block), int(block.size()));
}

// Reads packets until `stopscans` STOPSCAN packets arrived. `on_packet`
// runs after each packet (with the result so far).
inline scan_result read_scan(host& h, int stopscans = 1,
                             const std::function<void(scan_result&)>& on_packet = {}) {
  scan_result r;
  while (r.stopscans < stopscans) {
    auto p = h.packet();
    if (p.empty()) {
      r.lost = true;
      break;
    }
    if (p.size() < 64) {
      ++r.short_packets;
      continue;
    }
    const uint32_t type = word_at(p, 0), code = word_at(p, 4), index = word_at(p, 8);
    if (type == 4) {
      if (code) r.events.emplace_back(type, code);
      take_images(h, r);
    } else if (type == 6) {
      ++r.stopscans;
      take_images(h, r);
    } else if (type == 5) {
      auto t = h.bulk_read(index);
      r.texts.emplace_back(t.begin(), t.end());
      r.events.emplace_back(type, code);
    } else {
      r.events.emplace_back(type, code);
    }
    if (on_packet) on_packet(r);
  }
  return r;
}

inline scan_result scan(host& h, uint32_t word = default_word, const block_fields& f = {}) {
  send_settings(h, word, make_block(f));
  EXPECT_EQ(h.write(0, 0), 4);
  return read_scan(h);
}

}  // namespace fremo_test
