// PNM loads and the PNM probe: the header byte by byte, plain samples in
// blocks of 2048 bytes, raw rows straight into the image.
#include "conventions.h"

#include <algorithm>

namespace kximgfmt {
namespace {

// Loads a PNM file in one forward pass: magic, header numbers, then samples into a new top-origin
// image of the type the magic implies, which is cloned only if the caller wants another type or
// origin. Each step leaves the stream exactly where the next one starts, so their order is fixed.
// The probe is the same load without an image, so it judges the magic and the header but never the
// samples.
constexpr uint32_t kNoNumber = 0;
// Larger headers are refused rather than handed to the allocator.
constexpr uint64_t kMaxPixels = uint64_t(1) << 31;

bool IsSeparator(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Numbers: decimal, at most 32 bits; anything wider is refused as 11.
struct Number {
  uint64_t value = 0;
  bool any = false;
  // Returns false once the value passes 32 bits, and callers stop there. The value before each
  // digit therefore fits 32 bits, and ten times it plus 9 cannot overflow the 64-bit field.
  bool Add(int digit) {
    value = value * 10 + uint64_t(digit);
    any = true;
    return value <= UINT32_MAX;
  }
};

// Reads the header numbers after the magic; the byte after the last number
// (and its comment, for "#") is consumed, nothing more.
int ReadHeader(FILE* f, uint32_t pnmType, uint32_t* width, uint32_t* height, uint32_t* maxval) {
  const int wanted = pnmType <= KXIMGFMT_PNM_P4 ? 2 : 3;
  // Bitmaps carry no third number, so their maxval stays 1, which later limits P1 samples to 0 and
  // 1.
  uint32_t values[3] = {kNoNumber, kNoNumber, 1};
  int got = 0;
  Number n;
  for (;;) {
    const int c = std::fgetc(f);
    if (c == EOF) return KXBASE_ERR_FILEERROR;
    if (c >= '0' && c <= '9') {
      if (!n.Add(c - '0')) return KXBASE_ERR_FILEERROR;
      continue;
    }
    if (!IsSeparator(c) && c != '#') return KXBASE_ERR_FILEERROR;
    // A number ends at the separator or "#" after it; further separators find no digits and are
    // skipped. For example, "P5 4 2 255" and a line feed give 4, 2 and 255.
    if (n.any) {
      // Zero is refused for width, height and maxval alike, so an image made from this header is
      // never empty.
      if (n.value == 0) return KXBASE_ERR_FILEERROR;
      values[got++] = uint32_t(n.value);
      n = Number();
    }
    if (c == '#') {
      int k;
      while ((k = std::fgetc(f)) != '\n')
        if (k == EOF) return KXBASE_ERR_FILEERROR;
    }
    // Checked right after one separator, because the next byte may already be raw pixel data that
    // happens to look like a space or a digit.
    if (got == wanted) break;
  }
  *width = values[0];
  *height = values[1];
  *maxval = values[2];
  return KXBASE_ERR_OK;
}

// The plain sample stream, read in blocks.
class PlainSamples {
 public:
  explicit PlainSamples(FILE* f) : f_(f) {}
  // 0 with the next sample, 11 for a malformed one or the end of the file.
  int Next(uint32_t maxval, uint32_t* sample) {
    Number n;
    bool comment = false;
    for (;;) {
      const int c = Get();
      if (c == EOF) {
        // The file may end directly after the last digit, which still yields that sample; an end
        // with no digit read means samples are lacking.
        if (comment || !n.any) return KXBASE_ERR_FILEERROR;
        break;
      }
      if (comment) {
        comment = c != '\n';
        continue;
      }
      if (c >= '0' && c <= '9') {
        if (!n.Add(c - '0')) return KXBASE_ERR_FILEERROR;
        continue;
      }
      if (!IsSeparator(c) && c != '#') return KXBASE_ERR_FILEERROR;
      comment = c == '#';
      if (n.any) {
        // The sample is returned first and its comment left for the next Get, so a comment that
        // runs to the end of the file after the last sample does no harm.
        if (comment) skipComment_ = true;
        break;
      }
    }
    if (n.value > maxval) return KXBASE_ERR_FILEERROR;
    *sample = uint32_t(n.value);
    return KXBASE_ERR_OK;
  }

 private:
  int Get() {
    if (skipComment_) {  // a "#" ended the last number: its comment goes first
      skipComment_ = false;
      int c;
      while ((c = GetRaw()) != '\n')
        if (c == EOF) return EOF;
    }
    return GetRaw();
  }
  // Refills the block when it is used up. This reads ahead of the samples handed out, so nothing
  // else may read from the file once this object has. Bytes are unsigned, so 0xFF is not mistaken
  // for EOF.
  int GetRaw() {
    if (pos_ == size_) {
      size_ = std::fread(block_, 1, sizeof block_, f_);
      pos_ = 0;
      if (size_ == 0) return EOF;
    }
    return block_[pos_++];
  }
  FILE* f_;
  unsigned char block_[2048];
  size_t pos_ = 0, size_ = 0;
  bool skipComment_ = false;
};

uint32_t TypeOfPnm(uint32_t pnmType) {
  return pnmType <= KXIMGFMT_PNM_P4 ? KXBASE_IMGTYPE_BINARY
         : pnmType <= KXIMGFMT_PNM_P5 ? KXBASE_IMGTYPE_GRAY
                                      : KXBASE_IMGTYPE_RGB;
}

int ReadPixels(FILE* f, uint32_t pnmType, uint32_t maxval, KxImage image) {
  KxImageInfo ii{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(image, &ii);
  KxBase_GetImageData(image, &data);
  // The codes pair plain and raw kinds, in the order P1, P4, P2, P5, P3, P6 from 1 to 6: even
  // means raw, and a comparison with P4 or P5 separates bitmap, gray and colour.
  const bool raw = pnmType % 2 == 0;
  if (raw) {
    // Raw bitmap rows are padded to whole bytes: a width of 10 takes 2 bytes.
    const size_t rowBytes = pnmType == KXIMGFMT_PNM_P4   ? (size_t(ii.width) + 7) / 8
                            : pnmType == KXIMGFMT_PNM_P5 ? size_t(ii.width)
                                                         : size_t(ii.width) * 3;
    for (uint32_t y = 0; y < ii.height; ++y)
      if (std::fread(data + size_t(y) * ii.widthStep, 1, rowBytes, f) != rowBytes) return KXBASE_ERR_FILEERROR;
    // In the file 1 is black; in a binary image 1 is white.
    if (pnmType == KXIMGFMT_PNM_P4) KxBase_ReverseImage(image, nullptr);
    return KXBASE_ERR_OK;
  }
  PlainSamples samples(f);
  const size_t perRow = pnmType == KXIMGFMT_PNM_P3 ? size_t(ii.width) * 3 : ii.width;
  for (uint32_t y = 0; y < ii.height; ++y) {
    uint8_t* row = data + size_t(y) * ii.widthStep;
    // The loop below only sets bits, so the row must start at 0, padding included.
    if (pnmType == KXIMGFMT_PNM_P1) std::fill(row, row + ii.widthStep, uint8_t(0));
    for (size_t x = 0; x < perRow; ++x) {
      uint32_t v = 0;
      const int rc = samples.Next(maxval, &v);
      if (rc != KXBASE_ERR_OK) return rc;
      if (pnmType == KXIMGFMT_PNM_P1) {
        // A 0 in the file is white, a set bit here. Sample 10 goes to byte 1 with mask 0x80 >> 2,
        // or 0x20.
        if (v == 0) row[x >> 3] = uint8_t(row[x >> 3] | (0x80 >> (x & 7)));
      } else {
        // Fits a byte, since the loader admits only maxval 255 for gray and colour and Next
        // refuses anything above it.
        row[x] = uint8_t(v);
      }
    }
  }
  return KXBASE_ERR_OK;
}

int ReadMagic(FILE* f, uint32_t* pnmType) {
  const int p = std::fgetc(f);
  const int d = std::fgetc(f);
  // An end of file gives a negative value, which fails these tests too.
  if (p != 'P' || d < '1' || d > '6') return KXBASE_ERR_FILEERROR;
  static const uint32_t kCodeOfDigit[] = {0, KXIMGFMT_PNM_P1, KXIMGFMT_PNM_P2, KXIMGFMT_PNM_P3,
                                          KXIMGFMT_PNM_P4, KXIMGFMT_PNM_P5, KXIMGFMT_PNM_P6};
  *pnmType = kCodeOfDigit[d - '0'];
  return KXBASE_ERR_OK;
}

}  // namespace
}  // namespace kximgfmt

using namespace kximgfmt;

extern "C" KXIMGFMT_API int KxImgFmt_LoadPnmImage(const char* fileName, KxPnmLoadInfo* info, uint32_t imgType,
                                                  uint32_t imgOrigin, KxImage* image) {
  int rc = CheckLoadArgs(fileName, imgType, imgOrigin, image);
  if (rc != KXBASE_ERR_OK) return rc;
  FilePtr file;
  if ((rc = OpenInput(fileName, &file)) != KXBASE_ERR_OK) return rc;
  uint32_t pnmType = 0, width = 0, height = 0, maxval = 0;
  if ((rc = ReadMagic(file.get(), &pnmType)) != KXBASE_ERR_OK) return rc;
  if ((rc = ReadHeader(file.get(), pnmType, &width, &height, &maxval)) != KXBASE_ERR_OK) return rc;
  if (pnmType > KXIMGFMT_PNM_P4 && maxval != 255) return KXBASE_ERR_FILEERROR;
  // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass.
  if (uint64_t(width) * height > kMaxPixels) return KXBASE_ERR_FILEERROR;
  if (info != nullptr) *info = KxPnmLoadInfo{width, height, pnmType};
  // A null image asks for the header only; info is already filled by now.
  if (image == nullptr) return KXBASE_ERR_OK;

  const uint32_t type = TypeOfPnm(pnmType);
  KxImage created = nullptr;
  if ((rc = KxBase_CreateImage(width, height, type, KXBASE_IMGORIGIN_TOP, &created)) != KXBASE_ERR_OK) return rc;
  ImagePtr holder(created);
  if ((rc = ReadPixels(file.get(), pnmType, maxval, created)) != KXBASE_ERR_OK) return rc;
  const uint32_t wantType = TypeOrNatural(imgType, type), wantOrigin = OriginOrTop(imgOrigin);
  if (wantType == type && wantOrigin == KXBASE_IMGORIGIN_TOP) {
    *image = holder.release();
    return KXBASE_ERR_OK;
  }
  // The holder still owns the first image and frees it on return, whether or not the clone
  // succeeds.
  return KxBase_CloneImage(created, wantType, wantOrigin, image);
}

extern "C" KXIMGFMT_API int KxImgFmt_CheckPnmFile(const char* fileName, int* isPnm) {
  if (fileName == nullptr || isPnm == nullptr) return KXBASE_ERR_INVALIDARG;
  const int rc = KxImgFmt_LoadPnmImage(fileName, nullptr, 0, 0, nullptr);
  // Written only on success; on any error the caller's value stays as it was.
  if (rc == KXBASE_ERR_OK) *isPnm = 1;
  return rc;
}
