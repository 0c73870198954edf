// The driver's version: 4.51.20100.23249.
#pragma once

#include <cstdint>
#include <string>

// The exported number packs these into 16 bits each, highest first.
inline constexpr uint16_t driver_version[4] = {4, 51, 20100, 23249};

// "4.51.20100.23249"
std::string driver_version_text();
