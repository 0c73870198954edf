// The JPEG start-of-image check that lets recognition skip other files quietly.
#include "jpeg_signature.h"

#include <cstdio>

#include "conventions.h"

namespace kximgfmt {

bool MayBeJpegFile(const char* fileName) {
  FilePtr file;
  if (OpenInput(fileName, &file) != KXBASE_ERR_OK) return true;
  unsigned char marker[2] = {0, 0};
  return std::fread(marker, 1, 2, file.get()) == 2 && marker[0] == 0xFF && marker[1] == 0xD8;
}

}  // namespace kximgfmt
