// The JFIF density of encoded JPEG pages: the encoders leave it at 1:1
// aspect, while a page goes out at its scan resolution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sets the density of the JFIF header to dots per inch (each clamped to
// 0..65535), adding the header when the stream has none; false for bytes
// that do not start a JPEG stream.
bool set_jfif_density(std::vector<uint8_t>& jpeg, int dpi_x, int dpi_y);
// As above in place; false also when the stream has no JFIF header to set.
bool set_jfif_density(uint8_t* jpeg, size_t size, int dpi_x, int dpi_y);
