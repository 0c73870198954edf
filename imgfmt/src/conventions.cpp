// Argument checks, file opening, region guard and resolution rounding.
#include "conventions.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <utility>

namespace kximgfmt {

// Only whether image is null matters here, as that separates a full load from an information-only
// one. Zero is accepted in both cases, and TypeOrNatural and OriginOrTop later turn it into a real
// value.
int CheckLoadArgs(const void* name, uint32_t imgType, uint32_t imgOrigin, const KxImage* image) {
  if (name == nullptr) return KXBASE_ERR_INVALIDARG;
  if (image != nullptr) {
    if (imgType > KXBASE_IMGTYPE_RGBA || imgOrigin > KXBASE_IMGORIGIN_BOTTOM) return KXBASE_ERR_INVALIDARG;
  } else if (imgType != 0 || imgOrigin != 0) {
    return KXBASE_ERR_INVALIDARG;
  }
  return KXBASE_ERR_OK;
}

bool FileExists(const char* fileName) {
  struct stat st {};
  // Any other failure of stat, such as a directory that may not be searched, counts as existing.
  // OpenInput then goes on to fopen and reports ACCESSDENIED instead of FILENOTEXIST.
  return !(stat(fileName, &st) != 0 && (errno == ENOENT || errno == ENOTDIR));
}

int OpenInput(const char* fileName, FilePtr* file) {
  if (!FileExists(fileName)) return KXBASE_ERR_FILENOTEXIST;
  FILE* f = std::fopen(fileName, "rb");
  if (f == nullptr) return KXBASE_ERR_ACCESSDENIED;
  file->reset(f);
  return KXBASE_ERR_OK;
}

// Notes whether the region could be read. Without that flag the destructor would set a zeroed
// region on an image whose region was never obtained.
RoiGuard::RoiGuard(KxImage image) : image_(image) {
  saved_ = KxBase_GetImageROI(image_, &roi_) == KXBASE_ERR_OK;
}

RoiGuard::~RoiGuard() {
  if (saved_) KxBase_SetImageROI(image_, &roi_);
}

int RoiGuard::ResetToWhole() { return KxBase_ResetImageROI(image_); }

int CloneWhole(KxImage image, uint32_t type, uint32_t origin, ImagePtr* copy) {
  // The guard lives until the function returns, so the caller's region comes back after the clone
  // and also when the reset or the clone fails. On failure copy keeps what it held before.
  RoiGuard guard(image);
  int rc = guard.ResetToWhole();
  if (rc != KXBASE_ERR_OK) return rc;
  KxImage out = nullptr;
  rc = KxBase_CloneImage(image, type, origin, &out);
  if (rc == KXBASE_ERR_OK) copy->reset(out);
  return rc;
}

int CloneInFileOrder(KxImage image, FileOrderCopy* copy) {
  KxImageInfo ii{};
  int rc = KxBase_GetImageInfo(image, &ii);
  if (rc != KXBASE_ERR_OK) return rc;
  // The base library's conversions carry colour, not alpha: a BGRA image
  // is copied as it is and its samples put in order here.
  const uint32_t type = ii.type == KXBASE_IMGTYPE_BGR ? KXBASE_IMGTYPE_RGB : ii.type;
  if ((rc = CloneWhole(image, type, KXBASE_IMGORIGIN_TOP, &copy->image)) != KXBASE_ERR_OK) return rc;
  // The description is taken from the copy, not from the source, because the copy's row step and
  // origin can differ and the loop below walks by them.
  KxBase_GetImageInfo(copy->image.get(), &copy->info);
  KxBase_GetImageData(copy->image.get(), &copy->pixels);
  if (type == KXBASE_IMGTYPE_BGRA) {
    for (uint32_t y = 0; y < copy->info.height; ++y) {
      uint8_t* p = copy->pixels + size_t(y) * copy->info.widthStep;
      for (uint32_t x = 0; x < copy->info.width; ++x, p += 4) std::swap(p[0], p[2]);
    }
    // Only the description changes: the image object still says BGRA, so callers must go by info
    // when they read the samples.
    copy->info.type = KXBASE_IMGTYPE_RGBA;
  }
  return KXBASE_ERR_OK;
}

uint32_t DpiFromUnits(double value, double unitsPerInch) {
  const double dpi = value / unitsPerInch + 0.5;
  // Written as a negated comparison so that NaN gives 0 too, like negative values. A BMP value of
  // 2834 per metre gives 71.98 + 0.5, so 72.
  if (!(dpi >= 1.0)) return 0;
  // Converting a double beyond the range of uint32_t is undefined in C++, so large values stop at
  // the maximum before the cast.
  if (dpi >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(dpi);
}

uint32_t PerMetreFromDpi(uint32_t dpi) {
  // 96 dpi gives 3779.53 + 0.5, truncated to 3780. The result saturates from about 109 million
  // dpi.
  const double v = dpi * kPelsPerMetrePerDpi + 0.5;
  return v >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(v);
}

bool ExtensionOf(const char* fileName, std::string* extension) {
  const std::string name(fileName);
  // The search covers the directories as well: "a/page.tar.gz" gives ".gz", while "scan.d/page"
  // gives ".d/page". Without a dot the output string is left alone.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  *extension = name.substr(dot);
  return true;
}

bool EqualsIgnoringAsciiCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  // Both texts must end together. With ".tif" against ".tiff" the loop stops after four equal
  // characters, but b still has an "f", so the result is false.
  return i == a.size() && b[i] == '\0';
}

uint32_t BitsOfType(uint32_t type) {
  switch (type) {
    case KXBASE_IMGTYPE_BINARY: return 1;
    case KXBASE_IMGTYPE_GRAY: return 8;
    case KXBASE_IMGTYPE_BGR:
    case KXBASE_IMGTYPE_RGB: return 24;
    case KXBASE_IMGTYPE_BGRA:
    case KXBASE_IMGTYPE_RGBA: return 32;
    default: return 0;
  }
}

}  // namespace kximgfmt
