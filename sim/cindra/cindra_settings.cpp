// The settings an emulated Cindra device takes from its scenario entry.
#include "cindra_settings.h"

#include <map>

#include "cindra_protocol.h"

namespace kxsim::cindra {

// Fixed names are tried first, then the "state:" form. out is written only on success.
bool condition_state(const std::string& event, uint32_t& out) {
  static const std::map<std::string, uint32_t> names = {
      {"cover_open", state::cover_open}, {"no_paper", state::no_paper},
      {"feed", state::feed_failure},     {"jam", state::paper_jam},
      {"double_feed", state::double_feed}, {"staple", state::staple},
      {"skew", state::skew},             {"count_mode", state::count_mode},
      {"not_supported", state::not_supported}, {"pc_busy", state::pc_busy},
      {"size_check", state::size_check}, {"hole", state::maybe_hole}};
  auto it = names.find(event);
  if (it != names.end()) {
    out = it->second;
    return true;
  }
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  if (event.rfind("state:", 0) == 0) {
    try {
      size_t used = 0;
      // Base 0 takes the notation from the digits: "state:71" and "state:0x47" both give 71, while
      // a leading 0 means octal.
      unsigned long v = std::stoul(event.substr(6), &used, 0);
      // used must cover everything after the six characters of the prefix, so "state:8x" is
      // refused. Text without a number makes stoul throw, which also ends in false.
      if (used == event.size() - 6 && v <= 0xFFFFFFFFul) {
        out = uint32_t(v);
        return true;
      }
    } catch (const std::exception&) {
    }
  }
  return false;
}

// Each value call passes the current member as its fallback, so absent fields keep the defaults
// from the header. Wrong types and the explicit checks all throw into the one handler below.
// Fields read before a failure stay changed, so a caller should discard the object when this
// returns false, as make_cindra does.
bool settings::load(const nlohmann::json& e, std::string* error) {
  try {
    firmware = e.value("firmware", firmware);
    serial = e.value("serial", serial);
    if (e.contains("counters")) {
      const auto& c = e.at("counters");
      scanned = c.value("scanned", scanned);
      roller = c.value("roller", roller);
    }
    sleep_time = e.value("sleep_time", sleep_time);
    asleep = e.value("asleep", asleep);
    wake_after_ms = e.value("wake_after_ms", wake_after_ms);
    sleep_answer = e.value("sleep_answer", sleep_answer);
    feed_ms = e.value("feed_ms", feed_ms);
    const std::string mode = e.value("state_mode", std::string("event"));
    if (mode != "event" && mode != "level") throw std::invalid_argument("state_mode " + mode);
    level_states = mode == "level";
    if (e.contains("length_flags")) {
      for (int bit : e.at("length_flags").get<std::vector<int>>()) {
        if (bit != 30 && bit != 31) throw std::invalid_argument("length_flags takes 30 and 31");
        // The listed bits accumulate: [30, 31] yields 0xC0000000, and a bit named twice changes
        // nothing.
        length_flags |= 1u << bit;
      }
    }
    odd_width = e.value("odd_width", odd_width);
    cover_open = e.value("cover_open", cover_open);
    stale_in = e.value("stale_in", stale_in);
    if (e.contains("stall")) {
      const auto& s = e.at("stall");
      // at throws on a missing key, so a stall entry must give all three fields.
      stall.sheet = s.at("sheet").get<int>();
      stall.after = s.at("after").get<size_t>();
      stall.pause_ms = s.at("pause_ms").get<int>();
    }
    if (e.contains("calibration")) {
      const auto& c = e.at("calibration");
      calibration_messages = c.value("messages", calibration_messages);
      calibration_final = c.value("final", calibration_final);
      calibration_length = c.value("length", calibration_length);
      // Only the upper limit is checked, because a negative length means that each text announces
      // its own size.
      if (calibration_length > int64_t(UINT32_MAX))
        throw std::invalid_argument("calibration length above 32 bits");
    }
    // The struct starts with a piece size of 0, so the default must be set even when the entry has
    // no firmware_update section.
    update.piece_size = default_piece_size;
    if (e.contains("firmware_update")) {
      const auto& u = e.at("firmware_update");
      update.piece_size = u.value("piece_size", update.piece_size);
      update.busy_polls = u.value("busy_polls", update.busy_polls);
      update.result = u.value("result", update.result);
      update.never_done = u.value("never_done", update.never_done);
      update.refuse_piece = u.value("refuse_piece", update.refuse_piece);
      const std::string how = u.value("refuse", std::string("stall"));
      if (how != "stall" && how != "silent") throw std::invalid_argument("refuse " + how);
      update.refuse_silent = how == "silent";
      update.firmware_after = u.value("firmware_after", update.firmware_after);
      if (update.piece_size == 0) throw std::invalid_argument("piece_size 0");
    }
    if (e.contains("paper") && e.at("paper").contains("conditions")) {
      // The conditions are only validated here and s is thrown away; a misspelt event thus fails
      // at load and not in the middle of a scan. "unplug" is let through separately because it has
      // no state number.
      for (const auto& c : e.at("paper").at("conditions")) {
        const std::string ev = c.at("event").get<std::string>();
        uint32_t s = 0;
        if (ev != "unplug" && !condition_state(ev, s))
          throw std::invalid_argument("unknown paper event " + ev);
      }
    }
    // wake_after_ms is left out of this check since its negative value means no scheduled wake-up.
    if (feed_ms < 0 || stall.pause_ms < 0) throw std::invalid_argument("negative time");
  } catch (const std::exception& ex) {
    if (error) *error = std::string("cindra: ") + ex.what();
    return false;
  }
  return true;
}

}  // namespace kxsim::cindra
