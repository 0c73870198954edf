// The Brelo family's wire, seen from the device: 12-byte command blocks
// {command, u32_Data, length} (little-endian) on bulk OUT, 12-byte answers,
// texts and image records on bulk IN.
#pragma once

#include <cstdint>
#include <vector>

namespace kxsim::brelo {

constexpr uint8_t endpoint_out = 0x02;
constexpr uint8_t endpoint_in = 0x81;
constexpr size_t block_size = 12;

// A value in the answer fields the host must not look at.
constexpr uint32_t poison = 0xA5A5A5A5;

namespace command {
constexpr uint32_t status = 1;
constexpr uint32_t read_image = 2;
constexpr uint32_t pop_image = 3;
constexpr uint32_t start = 4;
constexpr uint32_t stop = 5;
constexpr uint32_t firmware_version = 7;
constexpr uint32_t configure = 9;
constexpr uint32_t scanned_count = 12;
constexpr uint32_t paper_on = 13;
constexpr uint32_t write_serial = 28;
constexpr uint32_t read_serial = 29;
constexpr uint32_t roller_count = 30;
constexpr uint32_t reset_roller = 31;
constexpr uint32_t set_sleep_time = 39;
constexpr uint32_t get_sleep_time = 40;
constexpr uint32_t set_word1 = 52;
constexpr uint32_t get_word1 = 53;
constexpr uint32_t sleep_state = 256;
}  // namespace command

// States answered to the status command. Exact values, not bits.
namespace state {
constexpr uint32_t idle = 0;
constexpr uint32_t cover_open = 1;
constexpr uint32_t no_paper = 2;
constexpr uint32_t feed_failure = 4;
constexpr uint32_t paper_jam = 8;
constexpr uint32_t double_feed = 16;
constexpr uint32_t staple = 32;
constexpr uint32_t skew = 64;
constexpr uint32_t count_mode = 67;
constexpr uint32_t not_supported = 68;
constexpr uint32_t stopped = 70;
constexpr uint32_t image_ready = 71;
constexpr uint32_t pc_busy = 73;
constexpr uint32_t size_check = 75;
constexpr uint32_t message = 198;
constexpr uint32_t stopped_too = 201;
constexpr uint32_t calibration_end = 202;
constexpr uint32_t stopped_negative = 0xFFFFFFFE;  // -2
}  // namespace state

// Answer of the sleep-state command.
constexpr uint32_t awake = 16;
constexpr uint32_t asleep = 256;

constexpr uint32_t text_firmware_size = 8;
constexpr uint32_t text_serial_read_size = 12;
constexpr uint32_t text_serial_write_size = 14;

// The configuration word (command 9).
struct params_dsp {
  uint32_t paper = 0;
  bool color = false;
  uint32_t dpi = 0;
  bool double_feed = false;
  bool staple = false;
  bool skew_detect = false;
  uint32_t skew_level = 0;
  bool bit14 = false;  // set: not a raw sensor test
  bool size_check = false;
  uint32_t reserved = 0;  // bits 15-20 and 22-31, all zero on the wire

  static params_dsp decode(uint32_t word) {
    params_dsp p;
    p.paper = word & 0x1F;
    p.color = (word >> 5) & 1;
    p.dpi = (word >> 6) & 3;
    p.double_feed = (word >> 8) & 1;
    p.staple = (word >> 9) & 1;
    p.skew_detect = (word >> 10) & 1;
    p.skew_level = (word >> 11) & 7;
    p.bit14 = (word >> 14) & 1;
    p.size_check = (word >> 21) & 1;
    p.reserved = word & 0xFFDF8000u;
    return p;
  }
};

inline std::vector<uint8_t> block(uint32_t command, uint32_t data, uint32_t length) {
  std::vector<uint8_t> b(block_size);
  const uint32_t v[3] = {command, data, length};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) b[size_t(i * 4 + k)] = uint8_t(v[i] >> (8 * k));
  return b;
}

}  // namespace kxsim::brelo
