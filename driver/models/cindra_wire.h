// The Cindra family's wire: the commands of its usbcb requests, the values
// they carry, the device states of the status answer and the firmware
// update's states. The driver's own reading of the protocol, kept apart from
// the emulator's so that each checks the other.
#pragma once

#include <cstdint>

namespace cindra {

// usbcb::command. "answer": one usbcb comes back on bulk IN.
namespace command {
inline constexpr uint32_t status = 1;             // answer: u32_Data state, length bytes waiting
inline constexpr uint32_t read_image = 2;         // length = image size; the image follows
inline constexpr uint32_t pop_image = 3;          // the image was taken over
inline constexpr uint32_t start = 4;              // u32_Data = scannum
inline constexpr uint32_t stop = 5;
inline constexpr uint32_t firmware_version = 7;   // u32_Data = text size; the text follows
inline constexpr uint32_t configuration = 9;      // u32_Data = the params_3288 word
inline constexpr uint32_t scanned_count = 12;     // answer
inline constexpr uint32_t paper_on = 13;          // answer: non-zero = paper present
inline constexpr uint32_t auto_flat = 18;         // u32_Data = calibration mode
inline constexpr uint32_t set_serial = 28;        // length = serial_size; the text follows on bulk OUT
inline constexpr uint32_t get_serial = 29;        // u32_Data = serial_size; the text follows
inline constexpr uint32_t roller_count = 30;      // answer
inline constexpr uint32_t roller_reset = 31;      // length = reset_length
inline constexpr uint32_t history_reset = 32;     // length = reset_length
inline constexpr uint32_t firmware_announce = 33; // length = firmware size
inline constexpr uint32_t firmware_piece = 34;    // length = firmware size; answer after each piece
inline constexpr uint32_t set_sleep = 39;         // u32_Data = seconds
inline constexpr uint32_t get_sleep = 40;         // answer
inline constexpr uint32_t set_word2 = 42;
inline constexpr uint32_t get_word2 = 43;         // answer
inline constexpr uint32_t set_word1 = 52;
inline constexpr uint32_t get_word1 = 53;         // answer
inline constexpr uint32_t set_distortion = 65;    // u32_Data = float bits, length = dpi class
inline constexpr uint32_t get_distortion = 66;    // length = dpi class; answer: float bits
inline constexpr uint32_t firmware_sent = 72;     // the firmware transfer is finished
inline constexpr uint32_t set_word3 = 73;
inline constexpr uint32_t firmware_result = 81;   // answer: u32_Data = update_state
inline constexpr uint32_t is_sleep = 256;         // answer: sleep_answer
}  // namespace command

inline constexpr uint32_t firmware_version_size = 10;
inline constexpr uint32_t serial_size = 14;
inline constexpr uint32_t reset_length = 4;

// The resolution class of command::set_distortion and get_distortion.
namespace distortion_class {
inline constexpr uint32_t dpi_200 = 1;
inline constexpr uint32_t dpi_300 = 2;
inline constexpr uint32_t other = 3;
}  // namespace distortion_class

// u32_Data of the answer to command::is_sleep.
namespace sleep_answer {
inline constexpr uint32_t awake = 16;
inline constexpr uint32_t asleep = 256;
}  // namespace sleep_answer

// u32_Data of the answer to command::firmware_result; others: still working.
namespace update_state {
inline constexpr uint32_t done = 2;
inline constexpr uint32_t failed = 3;
}  // namespace update_state

// u32_Data of the answer to command::status.
namespace state {
inline constexpr uint32_t idle = 0;
inline constexpr uint32_t cover_open = 1;
inline constexpr uint32_t no_paper = 2;
inline constexpr uint32_t feeding = 4;
inline constexpr uint32_t jammed = 8;
inline constexpr uint32_t double_feed = 16;
inline constexpr uint32_t staple = 32;
inline constexpr uint32_t skew = 64;
inline constexpr uint32_t count_mode = 67;
inline constexpr uint32_t not_support = 68;
inline constexpr uint32_t stopped = 70;
inline constexpr uint32_t image_ready = 71;  // length = the image's size
inline constexpr uint32_t pc_busy = 73;
inline constexpr uint32_t size_check = 75;
inline constexpr uint32_t maybe_hole = 84;
inline constexpr uint32_t idle_too = 99;
inline constexpr uint32_t calibration_message = 198;  // length = the text's size
inline constexpr uint32_t calibration_done = 202;     // length = the text's size
}  // namespace state

// Flags the device may set in the length field of an image-ready answer.
inline constexpr uint32_t image_length_flags = 0xC0000000;

// Values of the params_3288 configuration word's dpi field.
inline constexpr uint32_t dpi_class_200 = 1;
inline constexpr uint32_t dpi_class_300 = 2;
inline constexpr uint32_t dpi_class_600 = 3;

}  // namespace cindra
