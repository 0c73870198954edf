// Edition data: the device id with which the TWAIN data source asks the SANE
// library for a scanner.
#pragma once

#include <cstdint>

#include "edition.h"

namespace kx::edition {

// Vendor id in the high 16 bits, product id in the low 16: the brand's vendor
// id with a product id that no device carries and that the SANE library's
// matching row answers with any product of the vendor, so that one source
// serves every model family of the edition.
inline constexpr uint16_t any_product_id = 0x0000;
inline constexpr uint32_t source_device_id = uint32_t{brand_vendor_id} << 16 | any_product_id;

}  // namespace kx::edition
