// The device path a provider gives a USB device: ids, bus, port chain and provider.
#include <cstdio>

#include "usb_provider.h"

namespace usbscan {

std::string make_device_path(const char* scheme, uint16_t vid, uint16_t pid, uint8_t bus,
                             const std::vector<uint8_t>& ports, const char* provider) {
  char head[64];
  std::snprintf(head, sizeof head, "%s#vid_%04x&pid_%04x#%u-", scheme, vid, pid, bus);
  std::string path = head;
  for (size_t i = 0; i < ports.size(); ++i) {
    if (i) path += '.';
    path += std::to_string(ports[i]);
  }
  if (ports.empty()) path += '0';
  path += "#{";
  path += provider;
  path += '}';
  return path;
}

}  // namespace usbscan
