// One BMP file converted to a Group 4 TIFF or a JPEG file by the driver's
// io-control conversion, as a whole process for timing beside tiffcp and cjpeg.
#include "engine/image_processor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 4 || (strcmp(argv[1], "g4") != 0 && strcmp(argv[1], "jpeg") != 0)) {
    fprintf(stderr, "usage: %s g4|jpeg SOURCE.bmp TARGET [QUALITY]\n", argv[0]);
    return 2;
  }
  const bool g4 = strcmp(argv[1], "g4") == 0;
  const int quality = argc > 4 ? atoi(argv[4]) : 75;
  const int threshold = 128;
  image_format_conversion r{};
  r.src.format = 2;
  r.src_is_file = 1;
  r.src_data = argv[2];
  r.src_length = static_cast<uint32_t>(strlen(argv[2]));
  r.dst.format = g4 ? 0 : 4;
  r.dst.compression = g4 ? 5 : 0;
  memcpy(r.dst.format_detail, &quality, sizeof(quality));
  memcpy(r.dst.compression_detail, &threshold, sizeof(threshold));
  r.dst_is_file = 1;
  r.dst_data = argv[3];
  const int status = convert_image_format(&r);
  if (status != 0) fprintf(stderr, "conversion failed: %d\n", status);
  return status == 0 ? 0 : 1;
}
