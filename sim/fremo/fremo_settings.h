// What a scenario entry says about an emulated Fremo device (fields in
// sim/fremo/README.md).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kxsim::fremo {

struct fremo_timing {
  int feed_ms = 30;              // from the start command (or the last sheet) to the next sheet
  int process_ms = 10;           // capture to image ready; register 36 reads 0 meanwhile
  int stopscan_ms = 10;          // last image taken (or condition) to STOPSCAN
  int stop_wait_ms = 3000;       // STOPSCAN at the latest this long after the scan's end
  int double_feed_image_ms = 200;  // the kept image of a double-fed sheet appears after this
  int busy_after_stop_ms = 0;    // busy bits stay set this long after STOPSCAN
  int calibration_ms = 20;       // between two calibration texts
};

struct fremo_firmware_update {
  bool refuse = false;    // register 257 answers 0
  int refuse_piece = 0;   // this bulk piece (from 1) stalls
  std::vector<uint32_t> states{1, 6};  // register 258, one per read; the last repeats
};

struct fremo_settings {
  std::string firmware = "GT303C0601DN00000001";
  std::string serial = "DN500SIM00000001";
  std::string motor_version = "M1.02.07";
  std::string ip = "192.168.10.200";
  uint32_t total_count = 1000;
  uint32_t roller_count = 200;
  bool sleeping = false;
  int32_t sleep_time = 600;
  bool counting_mode = false;
  uint32_t feed_strength = 1;
  bool poison = true;
  int jpeg_quality = 90;
  bool text_nul = false;           // texts fetched by the host end in a NUL
  std::string text_trailing;       // bytes after a fetched text
  int leftover_packets = 0;        // from an earlier connection, at every attach
  int leftover_images = 0;
  bool stop_before_drain = false;  // STOPSCAN does not wait for the host to take the images
  // Bytes of images the device holds before its feeder waits for the host:
  // a few colour A4 pages.
  size_t buffer_bytes = 16u << 20;
  std::vector<std::string> calibration{"calibrating", "calibration done"};
  std::map<std::string, std::string> files;
  // Sizes register 41 reports instead of the true ones, by path.
  std::map<std::string, uint32_t> reported_sizes;
  fremo_timing timing;
  fremo_firmware_update update;

  // False (with *error) on a malformed entry.
  bool load(const nlohmann::json& entry, std::string* error);
};

}  // namespace kxsim::fremo
