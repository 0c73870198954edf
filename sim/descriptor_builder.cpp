// Raw device and configuration descriptors of an emulated device.
#include "descriptor_builder.h"

namespace kxsim {

// Lays out USB device and configuration descriptors byte by byte, with 16-bit values low byte
// first, so a vid of 0x1234 becomes 34 12.
std::vector<uint8_t> build_device_descriptor(uint16_t vid, uint16_t pid, uint16_t bcd_device,
                                             uint8_t num_configurations) {
  return {18,   1,           0x00,          0x02,        0, 0, 0, 64,
          uint8_t(vid), uint8_t(vid >> 8), uint8_t(pid), uint8_t(pid >> 8),
          uint8_t(bcd_device), uint8_t(bcd_device >> 8), 1, 2, 3, num_configurations};
}

std::vector<uint8_t> build_config_descriptor(const std::vector<interface_spec>& interfaces,
                                             uint8_t configuration_value) {
  std::vector<uint8_t> out{9, 2, 0, 0, uint8_t(interfaces.size()), configuration_value, 0, 0x80,
                           250};
  for (const auto& itf : interfaces) {
    out.insert(out.end(), {9, 4, itf.number, 0, uint8_t(itf.endpoints.size()),
                           itf.interface_class, 0, 0, 0});
    for (const auto& ep : itf.endpoints) {
      out.insert(out.end(), {7, 5, ep.address, ep.attributes, uint8_t(ep.max_packet),
                             uint8_t(ep.max_packet >> 8), ep.interval});
    }
  }
  // The total length covers the header and everything appended after it, so bytes 2 and 3 stay 0
  // until now. One interface with three endpoints gives 9 + 9 + 3 * 7 = 39, stored as 0x27 0x00.
  out[2] = uint8_t(out.size());
  out[3] = uint8_t(out.size() >> 8);
  return out;
}

}  // namespace kxsim
