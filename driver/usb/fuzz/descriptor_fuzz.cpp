// Fuzz target of the descriptor parser: device data of any shape must give
// records or nothing, never a read outside the buffer.
#include <cstddef>
#include <cstdint>

#include "usb/usb_descriptors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<usbscan::libusb_config_descriptor> configs;
  usbscan::parse_config_descriptor(data, size, configs);
  size_t endpoints = 0;
  for (const auto& c : configs) {
    if (c.interface.size() > c.bNumInterfaces) __builtin_trap();
    for (const auto& itf : c.interface)
      for (const auto& alt : itf.altsetting) {
        if (alt.endpoint.size() > alt.bNumEndpoints) __builtin_trap();
        endpoints += alt.endpoint.size();
      }
  }
  usbscan::libusb_device_descriptor d;
  usbscan::parse_device_descriptor(data, size, d);
  return endpoints > size ? 1 : 0;
}
