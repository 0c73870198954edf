// One-time conversion of the single "scanner.schm" of earlier releases into
// one scheme file per device.
#pragma once

#include <string>
#include <vector>

namespace gb {

struct legacy_callbacks {
  // Replaces the display text of a value by the bytes to store.
  void (*value_convert)(const char* option_name, std::string& value, void* context);
  // The option name of a legacy title (the title itself when unknown).
  std::string (*title_to_name)(const char* title, void* context);
  void* context;
};

// False when the file cannot be read or is not JSON after decoding, and when
// a device's store or the legacy file itself could not be written (a full
// disk): the legacy file then stays as it was, or keeps at least every device
// not yet stored, for the next start to try again. When every device
// converted and was stored the file gets the suffix "_bk"; otherwise it keeps
// the devices that did not convert. Reads and writes only inside the file's
// folder.
bool update_legacy_schemes(const char* path, const legacy_callbacks& callbacks);

std::string legacy_title_to_name(const char* title, void* context = nullptr);
void legacy_value_convert(const char* option_name, std::string& value, void* context = nullptr);

// Legacy device names beginning with a Chinese maker word are rewritten:
// "<vendor prefix><model part>", the model part made from the text after
// the marker "扫描仪—<letter>". The rows are edition data.
struct legacy_maker_row {
  std::string maker_word;
  std::string vendor_prefix;
  std::string (*model_part)(const std::string& model_id);
};
struct legacy_name_rules {
  std::string marker_letter;
  std::vector<legacy_maker_row> rows;
};
const legacy_name_rules& edition_legacy_name_rules();
// Empty when no row or no marker matches.
std::string rewrite_legacy_device_name(const std::string& name, const legacy_name_rules& rules);

bool update_legacy_schemes(const char* path, const legacy_callbacks& callbacks, const legacy_name_rules& rules);

}  // namespace gb
