// The Cindra family's wire, seen from the device: 12-byte command blocks
// {command, u32_Data, length} (little-endian 32-bit words) on bulk OUT;
// answers, texts and images on bulk IN.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kxsim::cindra {

constexpr uint8_t endpoint_out = 0x01;
constexpr uint8_t endpoint_in = 0x82;
constexpr size_t block_size = 12;

// Answer fields the host must not look at.
constexpr uint32_t poison = 0xA5A5A5A5;

namespace command {
constexpr uint32_t status = 1;
constexpr uint32_t read_image = 2;
constexpr uint32_t image_taken = 3;
constexpr uint32_t start = 4;
constexpr uint32_t stop = 5;
constexpr uint32_t firmware_version = 7;
constexpr uint32_t configure = 9;
constexpr uint32_t scanned_count = 12;
constexpr uint32_t paper_on = 13;
constexpr uint32_t calibrate = 18;
constexpr uint32_t write_serial = 28;
constexpr uint32_t read_serial = 29;
constexpr uint32_t roller_count = 30;
constexpr uint32_t reset_roller = 31;
constexpr uint32_t reset_history = 32;
constexpr uint32_t firmware_announce = 33;
constexpr uint32_t firmware_piece = 34;
constexpr uint32_t set_sleep_time = 39;
constexpr uint32_t get_sleep_time = 40;
constexpr uint32_t set_word2 = 42;
constexpr uint32_t get_word2 = 43;
constexpr uint32_t set_word1 = 52;
constexpr uint32_t get_word1 = 53;
constexpr uint32_t set_distortion = 65;
constexpr uint32_t get_distortion = 66;
constexpr uint32_t firmware_sent = 72;
constexpr uint32_t set_word3 = 73;
constexpr uint32_t firmware_result = 81;
constexpr uint32_t sleep_state = 256;
}  // namespace command

// States answered to the status command: exact values, not bits.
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
constexpr uint32_t maybe_hole = 84;
constexpr uint32_t calibration_message = 198;
constexpr uint32_t calibration_end = 202;
}  // namespace state

// Answer of the sleep-state command.
constexpr uint32_t awake = 16;
constexpr uint32_t asleep = 256;

// Firmware update states answered to command 81 (1 while the update runs).
constexpr uint32_t update_running = 1;

constexpr size_t firmware_text_size = 10;
constexpr size_t serial_text_size = 14;
constexpr size_t default_piece_size = 1048576;
// Length field of an image-ready answer: bits the host must clear.
constexpr uint32_t length_flag_bits = 0xC0000000u;

using block = std::array<uint32_t, 3>;

inline std::vector<uint8_t> encode(const block& b) {
  std::vector<uint8_t> out(block_size);
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 4; ++k) out[i * 4 + k] = uint8_t(b[i] >> (8 * k));
  return out;
}

inline block decode(const std::vector<uint8_t>& bytes) {
  block b{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 4; ++k) b[i] |= uint32_t(bytes[i * 4 + k]) << (8 * k);
  return b;
}

}  // namespace kxsim::cindra
