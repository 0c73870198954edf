// PNM saves: the six Netpbm kinds, plain lines wrapped at 70 characters.
#include "conventions.h"
#include "output_file.h"

#include <new>
#include <string>
#include <vector>

namespace kximgfmt {
namespace {

// Saves an image as PNM. The kind comes from the caller, else from the file extension, else from
// the image type, and it fixes the pixel type needed; an image of another type is cloned to that
// type first. One writer then puts out the header and the rows from the top down, raw rows as
// bytes and plain rows as text built in a reused line buffer. Closing the file decides whether the
// save succeeded.
constexpr size_t kMaxLine = 70;

uint32_t TypeForCode(uint32_t code) {
  return code <= KXIMGFMT_PNM_P4 ? KXBASE_IMGTYPE_BINARY
         : code <= KXIMGFMT_PNM_P5 ? KXBASE_IMGTYPE_GRAY
                                   : KXBASE_IMGTYPE_RGB;
}

// An extension names only the raw kind of each pair; plain kinds must be asked for by code. No
// extension and an unknown one give different errors, but the save falls back to the image type
// for both.
int CodeFromName(const char* fileName, uint32_t* code) {
  std::string ext;
  if (!ExtensionOf(fileName, &ext)) return KXBASE_ERR_INVALIDARG;
  if (EqualsIgnoringAsciiCase(ext, ".pbm")) *code = KXIMGFMT_PNM_P4;
  else if (EqualsIgnoringAsciiCase(ext, ".pgm")) *code = KXIMGFMT_PNM_P5;
  else if (EqualsIgnoringAsciiCase(ext, ".ppm")) *code = KXIMGFMT_PNM_P6;
  else return KXBASE_ERR_FAIL;
  return KXBASE_ERR_OK;
}

// Appends one plain row, a line feed in place of the space where the line
// would pass 70 characters.
void PlainRow(const std::vector<std::string>& texts, const uint8_t* row, uint32_t code, uint32_t width,
              std::string* line) {
  line->clear();
  size_t lineStart = 0;
  const size_t samples = code == KXIMGFMT_PNM_P3 ? size_t(width) * 3 : width;
  for (size_t x = 0; x < samples; ++x) {
    // A set bit is white and is written as "0", a clear bit as "1". Other samples index the table
    // of decimal texts directly.
    const std::string& t =
        code == KXIMGFMT_PNM_P1 ? texts[(row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 1] : texts[row[x]];
    if (x != 0) {
      // Counts the space and the next text before adding them. Seventeen samples of "255" fill 67
      // characters; another would make 71, so it starts a new line.
      if (line->size() - lineStart + 1 + t.size() > kMaxLine) {
        line->push_back('\n');
        lineStart = line->size();
      } else {
        line->push_back(' ');
      }
    }
    line->append(t);
  }
  line->push_back('\n');
}

int WritePnm(KxImage image, const char* fileName, uint32_t code) {
  KxImageInfo ii{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(image, &ii);
  KxBase_GetImageData(image, &data);
  OutputFile out;
  int error = 0;
  if (!out.Open(fileName, &error)) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "PnmSaveImage: fopen fail, %s errno=%d", fileName, error);
    return KXBASE_ERR_ACCESSDENIED;
  }
  static const char* const kMagic[] = {"", "P1", "P4", "P2", "P5", "P3", "P6"};
  // The code indexes the magic table, so it must be 1 to 6. Bitmaps get no maxval line, and the
  // final line feed is the one separator before raw data.
  std::string header = std::string(kMagic[code]) + "\n" + std::to_string(ii.width) + "\n" +
                       std::to_string(ii.height) + "\n" + (code > KXIMGFMT_PNM_P4 ? "255\n" : "");
  out.Write(header.data(), header.size());

  const size_t rawBytes = code == KXIMGFMT_PNM_P4   ? (size_t(ii.width) + 7) / 8
                          : code == KXIMGFMT_PNM_P5 ? size_t(ii.width)
                                                    : size_t(ii.width) * 3;
  std::vector<uint8_t> inverted;
  std::vector<std::string> texts;
  std::string line;
  try {
    if (code == KXIMGFMT_PNM_P4) inverted.resize(rawBytes);
    if (code % 2 == 1) {
      for (int v = 0; v < 256; ++v) texts.push_back(std::to_string(v));
      // A sample needs at most 3 digits and a separator, so 5 bytes each is ample. Reserving here
      // keeps PlainRow's appends from allocating outside the try block.
      line.reserve((code == KXIMGFMT_PNM_P3 ? size_t(ii.width) * 3 : ii.width) * 5 + 1);
    }
  } catch (const std::bad_alloc&) {
    return KXBASE_ERR_OUTOFMEMORY;
  }
  for (uint32_t y = 0; y < ii.height; ++y) {
    // Files run from the top row down, so bottom-origin images are read backwards: with height 3,
    // file row 0 is buffer row 2.
    const uint32_t bufferRow = ii.origin == KXBASE_IMGORIGIN_BOTTOM ? ii.height - 1 - y : y;
    const uint8_t* row = data + size_t(bufferRow) * ii.widthStep;
    if (code == KXIMGFMT_PNM_P4) {
      // In the file 1 is black, so the bits are flipped, in a separate buffer because the image
      // may be the caller's own.
      for (size_t i = 0; i < rawBytes; ++i) inverted[i] = uint8_t(~row[i]);
      out.Write(inverted.data(), rawBytes);
    } else if (code % 2 == 0) {
      out.Write(row, rawBytes);
    } else {
      PlainRow(texts, row, code, ii.width, &line);
      out.Write(line.data(), line.size());
    }
  }
  return out.Close() ? KXBASE_ERR_OK : KXBASE_ERR_FAIL;
}

}  // namespace
}  // namespace kximgfmt

using namespace kximgfmt;

extern "C" KXIMGFMT_API int KxImgFmt_GetPnmTypeFromFileName(const char* fileName, uint32_t* pnmType) {
  if (fileName == nullptr || pnmType == nullptr) return KXBASE_ERR_INVALIDARG;
  return CodeFromName(fileName, pnmType);
}

extern "C" KXIMGFMT_API int KxImgFmt_SavePnmImage(KxImage image, const uint32_t* pnmType, const char* fileName) {
  if (image == nullptr || fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  // Checked before anything is opened, so a bad code leaves the target untouched.
  if (pnmType != nullptr && (*pnmType < KXIMGFMT_PNM_P1 || *pnmType > KXIMGFMT_PNM_P6)) return KXBASE_ERR_INVALIDARG;
  KxImageInfo ii{};
  int rc = KxBase_GetImageInfo(image, &ii);
  if (rc != KXBASE_ERR_OK) return rc;
  uint32_t code = 0;
  if (pnmType != nullptr) {
    code = *pnmType;
  } else if (CodeFromName(fileName, &code) != KXBASE_ERR_OK) {
    // Types other than binary and gray are saved as P6, with a conversion to RGB below where
    // needed.
    code = ii.type == KXBASE_IMGTYPE_BINARY ? KXIMGFMT_PNM_P4
           : ii.type == KXBASE_IMGTYPE_GRAY ? KXIMGFMT_PNM_P5
                                            : KXIMGFMT_PNM_P6;
  }
  const uint32_t needed = TypeForCode(code);
  // No clone is needed for a bottom origin alone, since WritePnm handles both row orders.
  if (ii.type == needed) return WritePnm(image, fileName, code);
  ImagePtr copy;
  if ((rc = CloneWhole(image, needed, KXBASE_IMGORIGIN_TOP, &copy)) != KXBASE_ERR_OK) return rc;
  return WritePnm(copy.get(), fileName, code);
}
