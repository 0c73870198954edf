// The Brelo family's wire: the commands of its usbcb requests, the values
// they carry and the device states of the status answer. The driver's own
// reading of the protocol, kept apart from the emulator's so that each
// checks the other.
#pragma once

#include <cstdint>

namespace brelo {

// usbcb::command. "answer": one usbcb comes back on bulk IN.
namespace command {
inline constexpr uint32_t status = 1;            // answer: u32_Data state, length bytes waiting
inline constexpr uint32_t read_image = 2;        // length = image size; the image follows
inline constexpr uint32_t pop_image = 3;         // the image was taken over
inline constexpr uint32_t start = 4;             // u32_Data = pages to scan (16 bits)
inline constexpr uint32_t stop = 5;
inline constexpr uint32_t firmware_version = 7;  // u32_Data = text size; the text follows
inline constexpr uint32_t configuration = 9;     // u32_Data = the params_dsp word
inline constexpr uint32_t scanned_count = 12;    // answer
inline constexpr uint32_t paper_on = 13;         // answer: non-zero = paper in the feeder
inline constexpr uint32_t set_serial = 28;       // length = serial_size; the text follows on bulk OUT
inline constexpr uint32_t get_serial = 29;       // u32_Data = text size; the text follows
inline constexpr uint32_t roller_count = 30;     // answer
inline constexpr uint32_t roller_reset = 31;     // length 4
inline constexpr uint32_t set_sleep = 39;        // u32_Data = seconds, -1 never
inline constexpr uint32_t get_sleep = 40;        // answer
inline constexpr uint32_t set_word1 = 52;
inline constexpr uint32_t get_word1 = 53;        // answer
inline constexpr uint32_t is_sleep = 256;        // answer: sleep_answer
}  // namespace command

inline constexpr uint32_t firmware_version_size = 8;
inline constexpr uint32_t get_serial_size = 12;
inline constexpr uint32_t serial_size = 14;
inline constexpr uint32_t roller_reset_length = 4;

// u32_Data of the answer to command::is_sleep.
namespace sleep_answer {
inline constexpr uint32_t awake = 16;
inline constexpr uint32_t asleep = 256;
}  // namespace sleep_answer

// u32_Data of the answer to command::status; signed on the wire (-2).
namespace state {
inline constexpr int32_t idle = 0;
inline constexpr int32_t cover_open = 1;
inline constexpr int32_t no_paper = 2;
inline constexpr int32_t feeding = 4;
inline constexpr int32_t jammed = 8;
inline constexpr int32_t double_feed = 16;
inline constexpr int32_t staple = 32;
inline constexpr int32_t skew = 64;
inline constexpr int32_t count_mode = 67;
inline constexpr int32_t not_support = 68;
inline constexpr int32_t stopped = 70;  // the normal end of a scan
inline constexpr int32_t image_ready = 71;  // length = the image's size
inline constexpr int32_t pc_busy = 73;
inline constexpr int32_t size_check = 75;
inline constexpr int32_t calibration_message = 198;  // length = the text's size
inline constexpr int32_t stopped_too = 201;
inline constexpr int32_t calibration_done = 202;  // length = the text's size
inline constexpr int32_t stopped_broken = -2;
}  // namespace state

}  // namespace brelo
