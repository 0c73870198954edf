// Scenario files: devices present at start and timed steps.
#include <fstream>

#include "sim.h"
#include "world.h"

namespace kxsim {

// Defined in sim_api.cpp and absent from sim.h, so this signature must match that definition or
// the link fails.
bool add_from_entry(const nlohmann::json& entry, bool plug_now, std::string* error);

bool load_scenario(const std::string& path, std::string* error) {
  nlohmann::json doc;
  try {
    std::ifstream in(path);
    if (!in) {
      if (error) *error = "cannot read the file";
      return false;
    }
    doc = nlohmann::json::parse(in);
    if (!doc.is_object()) throw std::runtime_error("not a JSON object");
    if (doc.contains("hotplug")) set_hotplug(doc.at("hotplug").get<bool>());
    if (doc.contains("devices")) {
      for (const auto& entry : doc.at("devices")) {
        // A device with "present": false is still made and known, only not plugged, so a later
        // step can plug it by id.
        if (!add_from_entry(entry, entry.value("present", true), error)) return false;
      }
    }
    if (doc.contains("steps")) {
      for (const auto& step : doc.at("steps")) {
        long at = step.at("at_ms").get<long>();
        std::string command = step.at("command").get<std::string>();
        if (at < 0) throw std::runtime_error("negative at_ms");
        // The step keeps its own copy of the command, because this loop's string is gone by the
        // time a later step runs.
        world::get().post(std::chrono::milliseconds(at), [command] { execute(command); });
      }
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  return true;
}

}  // namespace kxsim
