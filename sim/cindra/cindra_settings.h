// What a scenario entry sets on an emulated Cindra-family device (fields in
// sim/cindra/README.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kxsim::cindra {

struct stall_setting {
  int sheet = 0;       // 0: none
  size_t after = 0;    // bytes of the image sent before the pause
  int pause_ms = 0;
};

struct firmware_update_setting {
  size_t piece_size = 0;   // the pieces the device takes (the host's are 1 MiB)
  int busy_polls = 2;      // result polls answering "running" before the result
  uint32_t result = 2;     // final state of the result poll (2 or 3)
  bool never_done = false; // every result poll answers "running"
  int refuse_piece = 0;    // 1-based piece the device refuses; 0 none
  bool refuse_silent = false;  // refused: no answer (host read times out) instead of a stall
  std::string firmware_after;  // version text after a good update; empty: unchanged
};

struct settings {
  std::string firmware = "CDRA230801";
  std::string serial = "CD0000000001";
  uint32_t scanned = 0;
  uint32_t roller = 0;
  uint32_t sleep_time = 0;
  bool asleep = false;
  int wake_after_ms = -1;     // asleep at attach, awake that long after
  int64_t sleep_answer = -1;  // a fixed answer of command 256; -1: 16 or 256
  int feed_ms = 20;           // from start or an image taken over to the next image
  bool level_states = false;  // conditions repeat until a stop instead of once
  uint32_t length_flags = 0;  // bits 30 and 31 set in every image-ready length
  bool odd_width = false;     // images one column wider than both sides
  bool cover_open = false;    // a start reports the cover open
  size_t stale_in = 0;        // bytes left on bulk IN at every plug, as from an earlier session
  stall_setting stall;
  std::vector<std::string> calibration_messages{"flat-field calibration: white level",
                                                "flat-field calibration: black level"};
  std::string calibration_final = "flat-field calibration finished";
  int64_t calibration_length = -1;  // length announced for every calibration text; -1: its size
  firmware_update_setting update;

  // False with *error set when a field has the wrong type or value.
  bool load(const nlohmann::json& entry, std::string* error);
};

// The state a paper condition name stands for ("jam", "double_feed",
// "no_paper", "cover_open", "feed", "staple", "skew", "count_mode",
// "not_supported", "pc_busy", "size_check", "hole", or "state:N" for any
// number); false for an unknown name and for "unplug" (not a state).
bool condition_state(const std::string& event, uint32_t& state);

}  // namespace kxsim::cindra
