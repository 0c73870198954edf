// Fuzz target of every reader: the bytes become a file that the generic
// reader opens by content (BMP, PNG, JPEG, TIFF, GIF, PNM, PDF, OFD); its
// first pages are counted, measured and loaded.
#include "KxImgFmt.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string InputFile() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/imgfmt-fuzz-" + std::to_string(getpid());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = InputFile();
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  KxImgFmtReader reader = nullptr;
  if (KxImgFmt_OpenImageReader(file.c_str(), 0, &reader) != KXBASE_ERR_OK) return 0;
  uint32_t pages = 0;
  KxImgFmt_GetImagePageCount(reader, &pages);
  for (uint32_t i = 0; i < pages && i < 3; ++i) {
    KxImgFmtLoadInfo info{};
    KxImage image = nullptr;
    if (KxImgFmt_LoadImageFromReader(reader, i, &info, 0, 0, &image) == KXBASE_ERR_OK) KxBase_DestroyImage(image);
  }
  KxImgFmt_CloseImageReader(reader);
  return 0;
}
