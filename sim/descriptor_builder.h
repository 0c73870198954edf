// Raw USB descriptors of an emulated device, in wire form.
#pragma once

#include "kxsim_api.h"

#include <cstdint>
#include <vector>

#include "model.h"

namespace kxsim {

KXSIM_API std::vector<uint8_t> build_device_descriptor(uint16_t vid, uint16_t pid, uint16_t bcd_device,
                                             uint8_t num_configurations = 1);
// One configuration (value 1) with the interfaces and their endpoints.
KXSIM_API std::vector<uint8_t> build_config_descriptor(const std::vector<interface_spec>& interfaces,
                                             uint8_t configuration_value = 1);

}  // namespace kxsim
