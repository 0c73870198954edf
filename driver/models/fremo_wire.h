// The Fremo family's wire: vendor register requests, register numbers and
// their values, the interrupt status packet, its types and conditions, and
// the bits of the device configuration word. The driver's own reading of the
// protocol, kept apart from the emulator's so that each checks the other.
#pragma once

#include <cstdint>

// The 64-byte status packet of the interrupt endpoint; only the first three
// words carry meaning.
struct KxEIntInfo {
  uint32_t From;       // packet type (fremo::packet)
  uint32_t Code;       // type-dependent value
  uint32_t Img_Index;  // type 5: byte length of the text that follows on bulk IN
  uint8_t unused[52];
};
static_assert(sizeof(KxEIntInfo) == 64, "KxEIntInfo is 64 bytes");

namespace fremo {

// Vendor control requests; the value is 4 little-endian bytes, wIndex 0,
// wValue the register number.
namespace request {
inline constexpr uint8_t type_write = 0x40;  // vendor, host to device
inline constexpr uint8_t type_read = 0xC0;   // vendor, device to host
inline constexpr uint8_t write = 100;
inline constexpr uint8_t read = 99;
}  // namespace request

// Device registers. r: read, w: written; "then bulk": a text or block
// follows on the bulk endpoint.
namespace reg {
inline constexpr uint16_t scan_control = 0;            // w: scan_control_start / _stop
inline constexpr uint16_t device_status = 1;           // r: bit 0 or 1 set while working
inline constexpr uint16_t scan_mode = 3;               // r: scan_mode_counting
inline constexpr uint16_t image_count = 7;             // r: images waiting in the device
inline constexpr uint16_t send_image = 8;              // w: 1 = the next image on bulk IN
inline constexpr uint16_t image_size = 9;              // r: byte size of the next image, -1 none
inline constexpr uint16_t pop_image = 12;              // w: 1 = drop the first waiting image
inline constexpr uint16_t device_config = 15;          // w: the configuration word
inline constexpr uint16_t firmware_version = 16;       // w 0, then bulk: the version text
inline constexpr uint16_t serial_num = 18;             // w 0, then bulk: the serial number
inline constexpr uint16_t serial_num_set = 19;         // w: length of the serial on bulk OUT
inline constexpr uint16_t image_config = 20;           // w: length of the block on bulk OUT
inline constexpr uint16_t auto_flat = 21;              // w: start flat-field calibration
inline constexpr uint16_t distortion_read = 26;        // r: distortion value (float)
inline constexpr uint16_t distortion_write = 27;       // w: distortion value (float)
inline constexpr uint16_t serial_num_length = 28;      // r: length of the serial number
inline constexpr uint16_t sleep_time_write = 33;       // w: seconds, -1 never
inline constexpr uint16_t sleep_time_read = 34;        // r: seconds
inline constexpr uint16_t awake = 35;                  // r: 1 = awake
inline constexpr uint16_t image_processed = 36;        // r: non-zero = current image done
inline constexpr uint16_t paper_on = 38;               // r: non-zero = paper in the feeder
inline constexpr uint16_t device_word2_write = 39;     // w
inline constexpr uint16_t device_word2_read = 40;      // r
inline constexpr uint16_t file_size = 41;              // r: size of the file named through 43
inline constexpr uint16_t file_read = 42;              // w: bytes the host is about to read
inline constexpr uint16_t file_path = 43;              // w: SR_SET_JSON_PATH, path on bulk OUT
inline constexpr uint16_t file_content = 44;           // w: SR_SET_JSON, content on bulk OUT
inline constexpr uint16_t wake_up = 47;                // w: 0 = wake up
inline constexpr uint16_t feed_strength_read = 48;     // r: 0 weak, 1 normal, 2 strong
inline constexpr uint16_t feed_strength_write = 49;    // w
inline constexpr uint16_t auto_strength_ack = 50;      // r after 51, value not used
inline constexpr uint16_t auto_strength = 51;          // w: low byte on or off
inline constexpr uint16_t strength_value_ack = 52;     // r after 53, value not used
inline constexpr uint16_t strength_value = 53;         // w: feed strength value (float)
inline constexpr uint16_t device_action2 = 62;         // w: 0
inline constexpr uint16_t scanned_count = 83;          // r: total scanned count
inline constexpr uint16_t roller_reset = 84;           // r: roller-count reset request
inline constexpr uint16_t roller_count = 85;           // r
inline constexpr uint16_t total_reset = 86;            // r: total-count reset request
inline constexpr uint16_t distortion_200_read = 89;    // r: up to 200 dpi
inline constexpr uint16_t distortion_200_write = 90;   // w
inline constexpr uint16_t distortion_300_read = 93;    // r: 201 to 300 dpi
inline constexpr uint16_t distortion_300_write = 94;   // w
inline constexpr uint16_t distortion_600_read = 97;    // r: 301 to 600 dpi
inline constexpr uint16_t distortion_600_write = 98;   // w
inline constexpr uint16_t firmware_size = 256;         // w: size of the file on bulk OUT
inline constexpr uint16_t firmware_accepted = 257;     // r: 0 = refused
inline constexpr uint16_t firmware_state = 258;        // r: update_state
inline constexpr uint16_t firmware_ack_3 = 259;        // r once after state 3
inline constexpr uint16_t firmware_ack_2 = 260;        // r once after state 2
inline constexpr uint16_t device_action1 = 261;        // w: 0
inline constexpr uint16_t device_word3 = 262;          // w
inline constexpr uint16_t ip_address = 514;            // w 0, then bulk: the IP address text
inline constexpr uint16_t motor_version_length = 515;  // r
inline constexpr uint16_t motor_version = 516;         // w 0, then bulk: the motor version
inline constexpr uint16_t device_word1_read = 517;     // r
inline constexpr uint16_t device_word1_write = 518;    // w
}  // namespace reg

// Register values.
inline constexpr uint32_t scan_control_start = 0;
inline constexpr uint32_t scan_control_stop = 1;
inline constexpr uint32_t scan_mode_counting = 1;
inline constexpr uint32_t awake_value = 1;
inline constexpr uint32_t device_status_busy = 3;  // bits 0 and 1 of reg::device_status
// Texts fetched through reg::firmware_version and reg::ip_address.
inline constexpr int firmware_version_size = 20;
inline constexpr int ip_address_size = 20;

// Final states of reg::firmware_state; any other value means still working.
namespace update_state {
inline constexpr uint32_t ended_2 = 2;  // then reg::firmware_ack_2
inline constexpr uint32_t ended_3 = 3;  // then reg::firmware_ack_3
inline constexpr uint32_t done = 6;
}  // namespace update_state

// KxEIntInfo::From.
namespace packet {
inline constexpr uint32_t condition = 1;        // Code: a condition below
inline constexpr uint32_t nothing = 2;          // nothing to report
inline constexpr uint32_t capture_failure = 3;  // Code: capture_*
inline constexpr uint32_t image_ready = 4;      // Code: image_*
inline constexpr uint32_t text_message = 5;     // a text of Img_Index bytes follows
inline constexpr uint32_t stopscan = 6;         // the scan has ended
}  // namespace packet

// KxEIntInfo::Code; matched by value, never as bits.
namespace condition {
inline constexpr uint32_t no_paper = 2;
inline constexpr uint32_t cover_open = 4;
inline constexpr uint32_t feeding = 8;
inline constexpr uint32_t jammed = 16;
inline constexpr uint32_t double_feed = 32;
inline constexpr uint32_t staple = 64;
inline constexpr uint32_t skew = 128;
inline constexpr uint32_t timeout = 0x10000;
inline constexpr uint32_t size_check = 0x20000;
inline constexpr uint32_t timeout_too = 0x80000;
// Of packet::capture_failure.
inline constexpr uint32_t capture_scan_error = 0;
inline constexpr uint32_t capture_no_image = 1;
// Of packet::image_ready.
inline constexpr uint32_t image_dogear = 1;
inline constexpr uint32_t image_size_check = 2;
// Of packet::text_message: the calibration has ended.
inline constexpr uint32_t text_calibration_done = 4;
}  // namespace condition

// Fields of the device configuration word (reg::device_config).
namespace config {
struct field {
  unsigned shift;
  unsigned width;
};
inline constexpr field paper{0, 5};        // device paper code
inline constexpr field color{5, 1};        // colour capture
inline constexpr field dpi{6, 2};          // dpi_class_*
inline constexpr field double_feed{8, 1};  // ultrasonic double-feed check
inline constexpr field staple{9, 1};
inline constexpr field skew{10, 1};
inline constexpr field skew_level{11, 3};  // level minus 1
inline constexpr field wait_paper{15, 1};
inline constexpr field photo{16, 1};
inline constexpr field speed_17{17, 1};    // speed choice for the long paper
inline constexpr field speed_19{19, 1};
inline constexpr field raw_test{20, 1};    // raw sensor test
inline constexpr field size_check{21, 1};

inline constexpr uint32_t dpi_class_200 = 1;
inline constexpr uint32_t dpi_class_300 = 2;
inline constexpr uint32_t dpi_class_600 = 3;
// The device paper code the long paper is sent with on firmware without
// the automatic speed.
inline constexpr uint32_t paper_long_fixed_speed = 12;

inline uint32_t get(uint32_t word, field f) { return (word >> f.shift) & ((1u << f.width) - 1); }
inline void set(uint32_t& word, field f, uint32_t value) {
  const uint32_t mask = ((1u << f.width) - 1) << f.shift;
  word = (word & ~mask) | ((value << f.shift) & mask);
}
}  // namespace config

}  // namespace fremo
