// Which connected devices answer a requested device id (USB vendor id in the
// high 16 bits, product id in the low 16 bits), by the edition's table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool device_id_matches(uint16_t vendor_id, uint16_t product_id, int device_id);
// Names of the connected devices that match, in the driver's order.
std::vector<std::string> list_matching_devices(int device_id);
