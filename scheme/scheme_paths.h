// Where scheme files live and how their names are made from device names.
#pragma once

#include <string>

namespace gb {

// "<roaming application-data folder>/<edition folder>/Cfg/", the roaming
// folder being $XDG_CONFIG_HOME, else $HOME/.config. Empty when neither gives
// an absolute path: scheme files are never placed relative to the current folder.
std::string scheme_config_folder();

// Device names come from outside: drops "/", "\\", "..", and control characters.
std::string safe_file_stem(const std::string& text);

// The stem of a device's scheme file: the name up to its first blank, a blank
// and the product id in lower-case hex; the whole name when the id is 0.
std::string scheme_file_stem(const std::string& device_name, unsigned product_id);

}  // namespace gb
