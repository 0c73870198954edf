// Records through which the front end asks for the form of final images and
// for a conversion of an image it holds (io-control codes 0xC0DE115 and
// 0xC0DE125). Laid out byte for byte as the front ends expect them.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)
struct final_image_format {
  uint32_t format;              // 2 BMP, 7 PNG, 13 JPEG, 100 GIF
  uint8_t format_detail[8];     // first 32 bits: the JPEG quality
  uint32_t compression;         // 0 none, 5 CCITT Group 4
  uint8_t compression_detail[8];  // first 32 bits: the binarisation threshold
};

struct image_format_conversion {
  final_image_format src;
  uint32_t src_is_file;
  const char* src_data;  // a BMP file's path, or the bytes of a BMP file image
  uint32_t src_length;
  final_image_format dst;
  uint32_t dst_is_file;
  // In: the file to write when dst_is_file is set. Out: the converted bytes
  // otherwise, allocated with malloc and freed by IO_CTRL_CODE_FREE_BUFFER.
  char* dst_data;
  uint32_t dst_length;
};
#pragma pack(pop)

static_assert(sizeof(final_image_format) == 24, "final_image_format is 24 bytes");
static_assert(sizeof(image_format_conversion) == 80, "image_format_conversion is 80 bytes");
static_assert(offsetof(image_format_conversion, src_data) == 28, "source pointer at 28");
static_assert(offsetof(image_format_conversion, dst) == 40, "target format at 40");
static_assert(offsetof(image_format_conversion, dst_data) == 68, "target pointer at 68");
static_assert(offsetof(image_format_conversion, dst_length) == 76, "converted length at 76");
