// Vendor and product ids and the device key read from a device path.
#include "usb_backend.h"

#include <cctype>

namespace usbscan {

namespace {
// Expects lower-case text, since the digit arithmetic handles only a to f, and a four-character
// tag. "vid_1a2b&" gives 0x1a2b, stopping at the ampersand; a missing tag gives 0.
uint32_t hex_after(const std::string& lower, const char* tag) {
  size_t at = lower.find(tag);
  if (at == std::string::npos) return 0;
  uint32_t v = 0;
  for (size_t i = at + 4; i < lower.size() && std::isxdigit(static_cast<unsigned char>(lower[i]));
       ++i) {
    char c = lower[i];
    v = v * 16 + uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return v;
}
}  // namespace

void parse_vid_pid(const std::string& path, uint32_t& vid, uint32_t& pid) {
  std::string lower(path);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  vid = hex_after(lower, "vid_");
  pid = hex_after(lower, "pid_");
}

std::string device_key(const std::string& path) {
  // Without "#{" find returns npos and the whole path is kept. "USB#A#{X}" becomes "usb#a", so
  // paths differing only in case or suffix share a key.
  std::string key = path.substr(0, path.find("#{"));
  for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace usbscan
