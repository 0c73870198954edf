// Model "fremo" for scenario entries and commands.
#include <set>

#include "fremo_model.h"
#include "model_registry.h"

namespace kxsim::fremo {

namespace {

// Builds a fremo model from a scenario entry through the factory registered under the name
// "fremo". The factory loads the settings first and then checks the paper's event names against a
// fixed set, returning null with *error filled at the first failure. Without that check a
// misspelled event would feed as an ordinary sheet.
bool known_events(const nlohmann::json& entry, std::string* error) {
  static const std::set<std::string> events = {
      "jam",  "double_feed", "no_paper", "cover_open", "unplug", "staple", "skew",
      "dog_ear", "size_check", "capture_failure", "no_image", "hang", "short_packet",
      "code6", "nothing", "message", "blank_back", "feeding", "device_timeout",
      "device_timeout2", "size", "size_unknown", "long_message"};
  if (!entry.contains("paper") || !entry.at("paper").contains("conditions")) return true;
  for (const auto& c : entry.at("paper").at("conditions")) {
    const std::string ev = c.value("event", std::string());
    if (!events.count(ev)) {
      if (error) *error = "fremo: unknown paper event \"" + ev + "\"";
      return false;
    }
  }
  return true;
}

std::unique_ptr<model> make_fremo(const nlohmann::json& entry, std::string* error) {
  fremo_settings s;
  if (!s.load(entry, error)) return nullptr;
  try {
    // A value of the wrong JSON type, such as a number for "event", makes the lookup throw; the
    // catch turns that into a refused entry.
    if (!known_events(entry, error)) return nullptr;
  } catch (const std::exception& e) {
    if (error) *error = std::string("fremo: ") + e.what();
    return nullptr;
  }
  return std::make_unique<fremo_model>(std::move(s));
}

model_registration registration("fremo", &make_fremo);

}  // namespace

}  // namespace kxsim::fremo
