// The Fremo family's wire: register numbers, interrupt packet types and the
// conditions a packet reports, as the device sees them.
#pragma once

#include <cstdint>

namespace kxsim::fremo {

// Vendor register requests: 32-bit little-endian values, wIndex 0, wLength 4.
inline constexpr uint8_t write_request_type = 0x40;
inline constexpr uint8_t write_request = 100;
inline constexpr uint8_t read_request_type = 0xC0;
inline constexpr uint8_t read_request = 99;

// Endpoints (unusual addresses, so that a host that hard-codes them fails).
inline constexpr uint8_t bulk_out = 0x05;
inline constexpr uint8_t bulk_in = 0x86;
inline constexpr uint8_t interrupt_in = 0x83;
inline constexpr int packet_size = 64;

namespace reg {
inline constexpr uint16_t scan_control = 0;     // w: 0 start, 1 stop
inline constexpr uint16_t status = 1;           // r: bits 0-1 while working
inline constexpr uint16_t scan_mode = 3;        // r: 1 counting mode
inline constexpr uint16_t image_count = 7;      // r
inline constexpr uint16_t send_image = 8;       // w: 1
inline constexpr uint16_t image_size = 9;       // r: -1 none
inline constexpr uint16_t pop_image = 12;       // w: 1
inline constexpr uint16_t configuration = 15;   // w
inline constexpr uint16_t firmware_text = 16;   // w 0, then bulk IN
inline constexpr uint16_t serial_text = 18;     // w 0, then bulk IN
inline constexpr uint16_t serial_set = 19;      // w length, then bulk OUT
inline constexpr uint16_t image_settings = 20;  // w 4308, then bulk OUT
inline constexpr uint16_t calibrate = 21;       // w mode
inline constexpr uint16_t distortion_read = 26;
inline constexpr uint16_t distortion_write = 27;
inline constexpr uint16_t serial_length = 28;   // r
inline constexpr uint16_t sleep_set = 33;       // w seconds
inline constexpr uint16_t sleep_get = 34;       // r
inline constexpr uint16_t awake = 35;           // r: 1 awake
inline constexpr uint16_t processing_done = 36; // r: nonzero done
inline constexpr uint16_t paper_on = 38;        // r: nonzero paper
inline constexpr uint16_t word2_set = 39;
inline constexpr uint16_t word2_get = 40;
inline constexpr uint16_t file_size = 41;       // r
inline constexpr uint16_t file_read = 42;       // w size, then bulk IN
inline constexpr uint16_t file_path = 43;       // w length, then bulk OUT
inline constexpr uint16_t file_write = 44;      // w length, then bulk OUT
inline constexpr uint16_t wake = 47;            // w 0
inline constexpr uint16_t feed_strength_get = 48;
inline constexpr uint16_t feed_strength_set = 49;
inline constexpr uint16_t auto_strength_ack = 50;   // r after 51
inline constexpr uint16_t auto_strength_set = 51;
inline constexpr uint16_t strength_value_ack = 52;  // r after 53
inline constexpr uint16_t strength_value_set = 53;  // w float
inline constexpr uint16_t action2 = 62;
inline constexpr uint16_t total_count = 83;
inline constexpr uint16_t roller_reset = 84;    // a read resets the roller count
inline constexpr uint16_t roller_count = 85;
inline constexpr uint16_t total_reset = 86;     // a read resets the total count
inline constexpr uint16_t distortion200_read = 89;
inline constexpr uint16_t distortion200_write = 90;
inline constexpr uint16_t distortion300_read = 93;
inline constexpr uint16_t distortion300_write = 94;
inline constexpr uint16_t distortion600_read = 97;
inline constexpr uint16_t distortion600_write = 98;
inline constexpr uint16_t firmware_size = 256;  // w N, then bulk OUT
inline constexpr uint16_t firmware_accepted = 257;
inline constexpr uint16_t firmware_state = 258;
inline constexpr uint16_t firmware_after3 = 259;
inline constexpr uint16_t firmware_after2 = 260;
inline constexpr uint16_t action1 = 261;
inline constexpr uint16_t word3_set = 262;
inline constexpr uint16_t ip_text = 514;        // w 0, then bulk IN
inline constexpr uint16_t motor_length = 515;   // r
inline constexpr uint16_t motor_text = 516;     // w 0, then bulk IN
inline constexpr uint16_t word1_get = 517;
inline constexpr uint16_t word1_set = 518;
}  // namespace reg

// Interrupt packet: From (type), Code, Img_Index, then 52 unused bytes.
namespace packet {
inline constexpr uint32_t condition = 1;
inline constexpr uint32_t nothing = 2;
inline constexpr uint32_t capture_failure = 3;
inline constexpr uint32_t image_ready = 4;
inline constexpr uint32_t text = 5;
inline constexpr uint32_t stopscan = 6;
}  // namespace packet

// Codes of a condition packet (type 1).
namespace condition {
inline constexpr uint32_t no_paper = 2;
inline constexpr uint32_t cover_open = 4;
inline constexpr uint32_t feeding = 8;
inline constexpr uint32_t jam = 16;
inline constexpr uint32_t double_feed = 32;
inline constexpr uint32_t staple = 64;
inline constexpr uint32_t skew = 128;
inline constexpr uint32_t timeout = 0x10000;
inline constexpr uint32_t timeout2 = 0x80000;
inline constexpr uint32_t size = 0x20000;
}  // namespace condition

// Size of the image-settings block that follows register 20.
inline constexpr uint32_t image_settings_size = 4308;
// Text length the device prepares for registers 16 and 514.
inline constexpr uint32_t fixed_text_size = 20;

}  // namespace kxsim::fremo
