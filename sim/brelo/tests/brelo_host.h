// The host's end of the wire for the emulator's own tests: a plugged Brelo
// device opened through the emulator's provider, and the image record cut
// back into its two sides.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim.h"
#include "usb_provider.h"

namespace brelo_test {

// Plugs device "brelo1" (ids of the edition's Brelo product group) with the
// given scenario fields.
bool plug(const nlohmann::json& fields, std::string* error = nullptr);
std::unique_ptr<usbscan::device_handle> open_device();

struct sides {
  std::vector<uint8_t> front, back;
  bool blocks_ok = false;  // a whole number of blocks, each marked 0 or 255
};
sides split_record(const std::vector<uint8_t>& record);

// Writes one command block / reads one 12-byte answer.
bool command(usbscan::device_handle& h, uint32_t cmd, uint32_t data = 0, uint32_t length = 0);
bool answer(usbscan::device_handle& h, uint32_t& value, uint32_t& length);
// Reads n bytes, in as many transfers as it takes.
std::vector<uint8_t> read_bytes(usbscan::device_handle& h, size_t n);

}  // namespace brelo_test
