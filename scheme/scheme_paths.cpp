// The folders of scheme files and file names made from device names.
#include "scheme_paths.h"

#include <cstdio>
#include <cstdlib>

#include "edition.h"

namespace gb {

namespace {

// Unset, empty and relative values all come back as an empty string, so callers have a single case
// to test: "cfg" gives "", "/home/u" gives itself.
std::string absolute_env(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? std::string(v) : std::string();
}

}  // namespace

std::string scheme_config_folder() {
  std::string roaming = absolute_env("XDG_CONFIG_HOME");
  if (roaming.empty()) {
    std::string home = absolute_env("HOME");
    if (home.empty()) return {};
    roaming = home + "/.config";
  }
  if (roaming.back() != '/') roaming += '/';
  return roaming + kx::edition::product_folder_word + "/Cfg/";
}

std::string safe_file_stem(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) continue;
    out += c;
  }
  // This pass has to follow the character pass, because dropping a separator can bring two dots
  // together: "./." turns into ".." only once its "/" is gone.
  for (size_t at = out.find(".."); at != std::string::npos; at = out.find(".."))
    out.erase(at, 2);
  return out;
}

std::string scheme_file_stem(const std::string& device_name, unsigned product_id) {
  if (product_id == 0) return safe_file_stem(device_name);
  char id[16];
  std::snprintf(id, sizeof id, "%x", product_id);
  // Without a blank, find gives npos and substr keeps the whole name. "AB-1 - 1" with id 0x1F
  // becomes "AB-1 1f".
  return safe_file_stem(device_name.substr(0, device_name.find(' ')) + " " + id);
}

}  // namespace gb
