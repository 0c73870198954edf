// What every load and save of the library shares: argument checks, opening
// files, the caller's region of interest, resolution rounding, owned images.
#pragma once

#include "KxImgFmt.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace kximgfmt {

// The most pixels a picture decoded through a full-size buffer may have: a
// header of a few bytes must not make us allocate and clear gigabytes.
constexpr uint64_t kMaxDecodedPixels = uint64_t(1) << 28;

// Load arguments: 3 for a null name, a type above 6 or an origin above 2,
// or a non-zero type or origin on an information-only load.
int CheckLoadArgs(const void* name, uint32_t imgType, uint32_t imgOrigin, const KxImage* image);

// The type and origin a load hands back: the asked ones, or the natural type
// and top-down for 0.
inline uint32_t TypeOrNatural(uint32_t imgType, uint32_t natural) { return imgType ? imgType : natural; }
inline uint32_t OriginOrTop(uint32_t imgOrigin) { return imgOrigin ? imgOrigin : KXBASE_IMGORIGIN_TOP; }

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The existence test before an open: false only when the file is missing.
bool FileExists(const char* fileName);

// Opens an existing file for binary reading: 9 when it does not exist, 4
// when it cannot be opened.
int OpenInput(const char* fileName, FilePtr* file);

struct ImageDeleter {
  void operator()(KxImage_* image) const { KxBase_DestroyImage(image); }
};
using ImagePtr = std::unique_ptr<KxImage_, ImageDeleter>;

// Remembers the caller's region of interest and gives it back when it goes,
// so a save can work on the whole image on every path.
class RoiGuard {
 public:
  explicit RoiGuard(KxImage image);
  ~RoiGuard();
  RoiGuard(const RoiGuard&) = delete;
  RoiGuard& operator=(const RoiGuard&) = delete;
  // Resets the region to the whole image; the result of the base library.
  int ResetToWhole();

 private:
  KxImage image_;
  KxImageRoi roi_{};
  bool saved_ = false;
};

// A copy of the whole image in the given type and origin (0: the image's),
// the caller's region of interest kept.
int CloneWhole(KxImage image, uint32_t type, uint32_t origin, ImagePtr* copy);

// A top-down copy of the whole image in the sample order files store: BGR
// becomes RGB and BGRA becomes RGBA (alpha kept), other types stay as they
// are. `info` describes the pixels (the image itself may say BGRA).
struct FileOrderCopy {
  ImagePtr image;
  KxImageInfo info{};
  uint8_t* pixels = nullptr;
};
int CloneInFileOrder(KxImage image, FileOrderCopy* copy);

// Resolution conversions: value / divisor + 0.5 truncated toward zero, a
// negative value giving 0; and dpi x 39.3700787 + 0.5.
uint32_t DpiFromUnits(double value, double unitsPerInch);
uint32_t PerMetreFromDpi(uint32_t dpi);
constexpr double kPelsPerMetrePerDpi = 39.3700787;
constexpr double kDotsPerCmPerDpi = 0.393700787402;

// The text from the last dot of the whole name, or false without a dot.
bool ExtensionOf(const char* fileName, std::string* extension);
bool EqualsIgnoringAsciiCase(const std::string& a, const char* b);

// Bits per pixel of an image type (1, 8, 24 or 32), 0 for an unknown type.
uint32_t BitsOfType(uint32_t type);

}  // namespace kximgfmt
