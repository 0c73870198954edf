// The driver's version: 4.51.20100.23249.
#pragma once

#include <cstdint>

inline constexpr uint16_t driver_version[4] = {4, 51, 20100, 23249};
