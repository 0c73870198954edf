// GIF probe, reader and one-call load over giflib: frames are read one at a
// time from the file and composited as GIF says (each frame's own colours in
// its own rectangle, transparency, disposal) onto a canvas of the screen.
#include "conventions.h"

#include <gif_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace kximgfmt {
namespace {

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

// LZW spends 3 bits at least on a code, and a code stands for 4096 pixels
// at most: what a file of n bytes can paint.
constexpr uint64_t kMaxPixelsPerByte = 4096 * 8 / 3;
// A screen larger than its data can paint is allowed up to this size.
constexpr uint64_t kFreeScreenPixels = uint64_t(1) << 24;

// A frame's rectangle on the screen (clipped to it) and how it leaves the
// canvas for the next frame.
struct Placed {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  int disposal = DISPOSAL_UNSPECIFIED;
};

}  // namespace
}  // namespace kximgfmt

struct KxGifReader_ {
  std::string fileName;
  uint32_t width = 0, height = 0;
  uint32_t colorResolution = 0;
  uint32_t frameCount = 0;
  // The file, read up to the frame after currentIndex; null after a failed
  // frame, so that the next request reads the file afresh.
  kximgfmt::GifPtr gif;
  int32_t currentIndex = -1;
  uint32_t interval = 0xFFFFFFFF;
  std::vector<uint8_t> rgbaCanvas;  // transparent until painted
  std::vector<uint8_t> saved;       // the canvas before a frame that is to be undone
  kximgfmt::Placed last;            // the frame composited last
};

namespace kximgfmt {
namespace {

// Skips the data blocks after a record; false when the file ends first.
bool SkipBlocks(GifFileType* gif, GifByteType* block, bool extension) {
  while (block != nullptr)
    if ((extension ? DGifGetExtensionNext(gif, &block) : DGifGetCodeNext(gif, &block)) != GIF_OK) return false;
  return true;
}

// giflib keeps a copy of every descriptor it reads; the reader needs none.
void ForgetDescriptors(GifFileType* gif) {
  GifFreeSavedImages(gif);
  gif->ImageCount = 0;
}

// Skips what is left of a frame's data after some of its lines.
bool SkipRestOfFrame(GifFileType* gif) {
  GifByteType* block = nullptr;
  do {
    if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
  } while (block != nullptr);
  return true;
}

// The frames that stand whole in the file, read without decoding them.
uint32_t CountFrames(GifFileType* gif) {
  uint32_t frames = 0;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK || type == TERMINATE_RECORD_TYPE) return frames;
    GifByteType* block = nullptr;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK || !SkipBlocks(gif, block, true)) return frames;
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      int codeSize = 0;
      if (DGifGetImageDesc(gif) != GIF_OK || DGifGetCode(gif, &codeSize, &block) != GIF_OK ||
          !SkipBlocks(gif, block, false))
        return frames;
      ++frames;
      ForgetDescriptors(gif);
    }
  }
}

int OpenFile(const char* fileName, GifPtr* gif) {
  int error = 0;
  gif->reset(DGifOpenFileName(fileName, &error));
  return *gif ? KXBASE_ERR_OK : KXBASE_ERR_FILEERROR;
}

void Rewind(KxGifReader r) {
  r->gif.reset();
  r->currentIndex = -1;
  std::fill(r->rgbaCanvas.begin(), r->rgbaCanvas.end(), 0);
  r->last = Placed{};
}

// Undoes the last frame as its disposal asks: its rectangle cleared to
// transparency, or given back what it covered.
void Dispose(KxGifReader r) {
  const Placed& p = r->last;
  if (p.disposal != DISPOSE_BACKGROUND && p.disposal != DISPOSE_PREVIOUS) return;
  for (int64_t y = p.top; y < p.bottom; ++y) {
    const size_t at = (size_t(y) * r->width + size_t(p.left)) * 4, bytes = size_t(p.right - p.left) * 4;
    if (p.disposal == DISPOSE_BACKGROUND)
      std::memset(&r->rgbaCanvas[at], 0, bytes);
    else
      std::memcpy(&r->rgbaCanvas[at], &r->saved[at], bytes);
  }
}

// Reads the next frame from the file and composites it. On failure the
// canvas is as it was and the file is dropped.
int CompositeNext(KxGifReader r) {
  if (!r->gif) {
    // Read afresh from the start: frames before currentIndex are skipped.
    const int32_t target = r->currentIndex;
    Rewind(r);
    int rc = OpenFile(r->fileName.c_str(), &r->gif);
    if (rc != KXBASE_ERR_OK) return rc;
    while (r->currentIndex < target)
      if ((rc = CompositeNext(r)) != KXBASE_ERR_OK) return rc;
  }
  GifFileType* gif = r->gif.get();
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, -1, NO_TRANSPARENT_COLOR};
  bool hasGcb = false;
  int rc = KXIMGFMT_ERR_FAIL;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK || type == TERMINATE_RECORD_TYPE) break;
    GifByteType* block = nullptr;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) break;
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) != GIF_OK) break;
        hasGcb = true;
      }
      if (!SkipBlocks(gif, block, true)) break;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) break;
    const GifImageDesc d = gif->Image;
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    if (map == nullptr) break;
    // The frame's lines are decoded whole, kept only where they meet the
    // screen, and put on the canvas once all of them arrived.
    const int64_t left = d.Left, top = d.Top, fw = d.Width, fh = d.Height;
    const int64_t x0 = std::max<int64_t>(0, left), x1 = std::min<int64_t>(r->width, left + fw);
    const int64_t y0 = std::max<int64_t>(0, top), y1 = std::min<int64_t>(r->height, top + fh);
    const int64_t keptW = std::max<int64_t>(0, x1 - x0), keptH = std::max<int64_t>(0, y1 - y0);
    std::vector<GifPixelType> line, kept;
    try {
      line.resize(size_t(fw));
      kept.resize(size_t(keptW * keptH));
    } catch (const std::bad_alloc&) {
      rc = KXBASE_ERR_OUTOFMEMORY;
      break;
    }
    static const int kPassStart[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};
    bool whole = true;
    for (int pass = 0, rowInPass = 0, n = 0; n < fh && whole; ++n) {
      // Lines below the screen change nothing: a frame may claim 65535
      // lines over a small screen.
      if (!d.Interlace && top + n >= y1) {
        whole = SkipRestOfFrame(gif);
        break;
      }
      int64_t row = n;
      if (d.Interlace) {
        while (kPassStart[pass] + int64_t(rowInPass) * kPassStep[pass] >= fh) {
          ++pass;
          rowInPass = 0;
        }
        row = kPassStart[pass] + int64_t(rowInPass++) * kPassStep[pass];
      }
      whole = fw == 0 || DGifGetLine(gif, line.data(), int(fw)) == GIF_OK;
      const int64_t y = top + row;
      if (whole && y >= y0 && y < y1 && keptW > 0)
        std::memcpy(&kept[size_t((y - y0) * keptW)], &line[size_t(x0 - left)], size_t(keptW));
    }
    ForgetDescriptors(gif);
    if (!whole) break;  // a frame cut short is no frame
    Dispose(r);
    const Placed placed{x0, y0, x0 + keptW, y0 + keptH, gcb.DisposalMode};
    if (placed.disposal == DISPOSE_PREVIOUS) {
      try {
        r->saved = r->rgbaCanvas;
      } catch (const std::bad_alloc&) {
        rc = KXBASE_ERR_OUTOFMEMORY;
        break;
      }
    }
    for (int64_t y = 0; y < keptH; ++y) {
      uint8_t* out = &r->rgbaCanvas[(size_t(y0 + y) * r->width + size_t(x0)) * 4];
      for (int64_t x = 0; x < keptW; ++x, out += 4) {
        const int index = kept[size_t(y * keptW + x)];
        if (index == gcb.TransparentColor) continue;
        if (index < map->ColorCount) {
          out[0] = map->Colors[index].Red;
          out[1] = map->Colors[index].Green;
          out[2] = map->Colors[index].Blue;
        } else {
          out[0] = out[1] = out[2] = 0;
        }
        out[3] = 255;
      }
    }
    r->last = placed;
    if (hasGcb) r->interval = uint32_t(gcb.DelayTime) * 10;
    ++r->currentIndex;
    return KXBASE_ERR_OK;
  }
  r->gif.reset();
  return rc;
}

// Brings the reader to frame n, reading forward (from the start when n lies
// behind).
int MoveTo(KxGifReader r, int32_t n) {
  if (n < r->currentIndex) Rewind(r);
  while (r->currentIndex != n) {
    const int rc = CompositeNext(r);
    if (rc != KXBASE_ERR_OK) return rc;
  }
  return KXBASE_ERR_OK;
}

int HandOut(KxGifReader r, uint32_t imgType, uint32_t imgOrigin, KxImage* image) {
  const KxImageInfo wrapInfo{r->width, r->height, KXBASE_IMGTYPE_RGBA, r->width * 4, KXBASE_IMGORIGIN_TOP};
  KxImage wrapped = nullptr;
  const int rc = KxBase_CreateImageWithData(r->rgbaCanvas.data(), &wrapInfo, &wrapped);
  if (rc != KXBASE_ERR_OK) return rc;
  ImagePtr wrapper(wrapped);
  return KxBase_CloneImage(wrapped, TypeOrNatural(imgType, KXBASE_IMGTYPE_RGB), OriginOrTop(imgOrigin), image);
}

int Open(const char* fileName, KxGifLoadInfo* info, std::unique_ptr<KxGifReader_>* out) {
  if (!FileExists(fileName)) return KXBASE_ERR_FILENOTEXIST;
  auto r = std::make_unique<KxGifReader_>();
  r->fileName = fileName;
  GifPtr gif;
  int rc = OpenFile(fileName, &gif);
  if (rc != KXBASE_ERR_OK) return rc;
  if (gif->SWidth <= 0 || gif->SHeight <= 0) return KXBASE_ERR_FILEERROR;
  r->width = uint32_t(gif->SWidth);
  r->height = uint32_t(gif->SHeight);
  r->colorResolution = uint32_t(gif->SColorResolution);
  // The screen is checked before its canvas is made: a header of a few
  // bytes may claim gigapixels.
  struct stat st {};
  const uint64_t bytes = stat(fileName, &st) == 0 ? uint64_t(st.st_size) : 0;
  const uint64_t pixels = uint64_t(r->width) * r->height;
  if (pixels > kMaxDecodedPixels || pixels > std::max(kFreeScreenPixels, bytes * kMaxPixelsPerByte))
    return KXBASE_ERR_FILEERROR;
  r->frameCount = CountFrames(gif.get());
  if (r->frameCount < 1) return KXBASE_ERR_FILEERROR;
  try {
    r->rgbaCanvas.assign(size_t(pixels) * 4, 0);
  } catch (const std::bad_alloc&) {
    return KXBASE_ERR_OUTOFMEMORY;
  }
  if (info != nullptr) *info = KxGifLoadInfo{r->width, r->height, r->colorResolution, r->frameCount};
  *out = std::move(r);
  return KXBASE_ERR_OK;
}

bool BadTypeOrOrigin(uint32_t imgType, uint32_t imgOrigin) {
  return imgType > KXBASE_IMGTYPE_RGBA || imgOrigin > KXBASE_IMGORIGIN_BOTTOM;
}

}  // namespace
}  // namespace kximgfmt

using namespace kximgfmt;

extern "C" KXIMGFMT_API int KxImgFmt_CheckGifFile(const char* fileName, int* isGif) {
  if (fileName == nullptr || isGif == nullptr) return KXBASE_ERR_INVALIDARG;
  if (!FileExists(fileName)) return KXBASE_ERR_FILENOTEXIST;
  GifPtr gif;
  const int rc = OpenFile(fileName, &gif);
  if (rc != KXBASE_ERR_OK) return rc;
  *isGif = 1;
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_OpenGifReader(const char* fileName, KxGifLoadInfo* info, KxGifReader* reader) {
  if (fileName == nullptr || reader == nullptr) return KXBASE_ERR_INVALIDARG;
  std::unique_ptr<KxGifReader_> r;
  const int rc = Open(fileName, info, &r);
  if (rc == KXBASE_ERR_OK) *reader = r.release();
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_LoadImageFromGifReader(KxGifReader reader, uint32_t index, uint32_t* interval,
                                                            uint32_t imgType, uint32_t imgOrigin, KxImage* image) {
  if (reader == nullptr || image == nullptr || BadTypeOrOrigin(imgType, imgOrigin) || index >= reader->frameCount)
    return KXBASE_ERR_INVALIDARG;
  int rc = MoveTo(reader, int32_t(index));
  if (rc != KXBASE_ERR_OK) return rc;
  if ((rc = HandOut(reader, imgType, imgOrigin, image)) != KXBASE_ERR_OK) return rc;
  if (interval != nullptr) *interval = reader->interval;
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_RetrieveImageFromGifReader(KxGifReader reader, uint32_t* index,
                                                                uint32_t* interval, uint32_t imgType,
                                                                uint32_t imgOrigin, KxImage* image) {
  if (reader == nullptr || image == nullptr || BadTypeOrOrigin(imgType, imgOrigin)) return KXBASE_ERR_INVALIDARG;
  const int32_t next = uint32_t(reader->currentIndex + 1) < reader->frameCount ? reader->currentIndex + 1 : 0;
  int rc = MoveTo(reader, next);
  if (rc != KXBASE_ERR_OK) return rc;
  if ((rc = HandOut(reader, imgType, imgOrigin, image)) != KXBASE_ERR_OK) return rc;
  if (index != nullptr) *index = uint32_t(reader->currentIndex);
  if (interval != nullptr) *interval = reader->interval;
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_CloseGifReader(KxGifReader reader) {
  if (reader == nullptr) return KXBASE_ERR_INVALIDARG;
  delete reader;
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_LoadGifImage(const char* fileName, KxGifLoadInfo* info, uint32_t* interval,
                                                  uint32_t imgType, uint32_t imgOrigin, KxImage* image) {
  if (fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  if (image == nullptr && (interval != nullptr || imgType != 0 || imgOrigin != 0)) return KXBASE_ERR_INVALIDARG;
  std::unique_ptr<KxGifReader_> r;
  const int rc = Open(fileName, info, &r);
  if (rc != KXBASE_ERR_OK || image == nullptr) return rc;
  return KxImgFmt_LoadImageFromGifReader(r.get(), 0, interval, imgType, imgOrigin, image);
}
