// Matching connected devices against a requested device id by the edition's table.
#include "device_matching.h"

#include "edition.h"
#include "source_device.h"
#include "kx_scanner.h"

// The edition has one row, for its own vendor id: it answers requests for
// that vendor; the edition's "any product" id accepts every product of the
// vendor, a requested product of a product group every product of the group,
// a requested product of the supported-device table only itself. A device of
// a vendor without a row matches every request.
bool device_id_matches(uint16_t vendor_id, uint16_t product_id, int device_id) {
  if (vendor_id != kx::edition::brand_vendor_id) return true;
  const auto requested_vendor = static_cast<uint16_t>(static_cast<uint32_t>(device_id) >> 16);
  const auto requested_product = static_cast<uint16_t>(device_id & 0xFFFF);
  if (requested_vendor != kx::edition::brand_vendor_id) return false;
  if (requested_product == kx::edition::any_product_id) return true;
  for (int group = 1; group <= 4; ++group) {
    const auto& ids = kx::edition::product_group(group);
    bool knows = false, accepts = false;
    for (uint16_t id : ids) {
      knows = knows || id == requested_product;
      accepts = accepts || id == product_id;
    }
    if (knows) return accepts;
  }
  for (const auto& row : kx::edition::supported_devices())
    if (row.product_id == requested_product) return product_id == requested_product;
  return false;
}

std::vector<std::string> list_matching_devices(int device_id) {
  std::vector<std::string> names;
  int count = 0;
  if (kx_scanner_enum(nullptr, &count) != SCANNER_ERR_INSUFFICIENT_MEMORY || count <= 0) return names;
  std::vector<scanner_info> devices(static_cast<size_t>(count) + 1);
  int filled = static_cast<int>(devices.size());
  if (kx_scanner_enum(devices.data(), &filled) != SCANNER_ERR_OK) return names;
  for (int i = 0; i < filled && i < count + 1; ++i)
    if (device_id_matches(devices[i].vid, devices[i].pid, device_id)) names.emplace_back(devices[i].name);
  return names;
}
