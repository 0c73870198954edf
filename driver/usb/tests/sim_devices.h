// Emulated devices the USB tests plug in.
#pragma once

#include <cstdlib>

#include "edition.h"
#include "sim.h"

inline nlohmann::json loopback_entry(const std::string& id, uint8_t port = 1) {
  return {{"id", id},
          {"model", "loopback"},
          {"vendor_id", kx::edition::brand_vendor_id},
          {"product_id", kx::edition::supported_devices().front().product_id},
          {"ports", {port}}};
}

inline nlohmann::json registers_entry(const std::string& id, uint8_t port = 2) {
  nlohmann::json e = loopback_entry(id, port);
  e["model"] = "registers";
  e["address"] = 9;  // the same identity in every process
  return e;
}

// Every test starts with an empty emulator and the driver on it.
inline void use_emulator() {
  setenv("KX_USB_BACKEND", "sim", 1);
  kxsim::reset();
}
