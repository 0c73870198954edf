// The process-wide image-id counter: each raw image, and every final page
// after the first of a raw image, takes the next value.
#pragma once

#include <cstdint>

// The next id; the first is 0x80000000.
uint32_t next_image_id();
// Starts the count again at 0x80000000 (when the device manager is created).
void reset_image_id();
