// The 12-byte command block of the Brelo and Cindra families: a request
// written to bulk OUT, and the answer read back from bulk IN in the same
// shape. Three little-endian 32-bit fields.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct usbcb {
  uint32_t command = 0;
  uint32_t u32_Data = 0;
  uint32_t length = 0;
};
#pragma pack(pop)
static_assert(sizeof(usbcb) == 12, "usbcb is three 32-bit words");
