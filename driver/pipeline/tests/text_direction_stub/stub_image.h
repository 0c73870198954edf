// Test stand-ins for the base and image-processing libraries' text-direction
// entry points. The image object the base stand-in makes, as the
// image-processing stand-in reads it.
#pragma once

#include <cstdint>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

struct stub_image_info {
  uint32_t width;
  uint32_t height;
  uint32_t type;
  uint32_t width_step;
  uint32_t origin;
};

struct stub_image {
  const uint8_t* data;
  stub_image_info info;
};

// What the image-processing stand-in saw of the last page it was asked about,
// and how many pages it was asked about.
struct stub_record {
  stub_image_info info;
  uint32_t calls;
  uint32_t managers;  // managers alive
};
