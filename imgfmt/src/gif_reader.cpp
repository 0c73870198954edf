// GIF probe, reader and one-call load over giflib: the whole file in memory,
// frames composited one after the other onto a canvas of the screen's size.
#include "conventions.h"

#include <gif_lib.h>

#include <cstring>
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

struct KxGifReader_ {
  GifFileType* gif = nullptr;
  int32_t currentIndex = -1;
  uint32_t interval = 0xFFFFFFFF;
  std::vector<uint8_t> indexCanvas;
  std::vector<uint8_t> rgbaCanvas;  // zero (transparent black) until painted
  ~KxGifReader_() {
    int error = 0;
    if (gif != nullptr) DGifCloseFile(gif, &error);
  }
};

namespace kximgfmt {
namespace {

constexpr uint32_t kNoTransparency = 0x100;

void Rewind(KxGifReader r) {
  r->currentIndex = -1;
  std::fill(r->indexCanvas.begin(), r->indexCanvas.end(), uint8_t(r->gif->SBackGroundColor));
}

int Composite(KxGifReader r, int k) {
  const SavedImage& frame = r->gif->SavedImages[k];
  uint32_t transparent = kNoTransparency;
  uint32_t interval = r->interval;
  for (int i = 0; i < frame.ExtensionBlockCount; ++i) {
    const ExtensionBlock& b = frame.ExtensionBlocks[i];
    if (b.Function != GRAPHICS_EXT_FUNC_CODE) continue;
    GraphicsControlBlock gcb;
    if (DGifExtensionToGCB(size_t(b.ByteCount), b.Bytes, &gcb) != GIF_OK) return KXIMGFMT_ERR_FAIL;
    transparent = gcb.TransparentColor == NO_TRANSPARENT_COLOR ? kNoTransparency : uint32_t(gcb.TransparentColor);
    interval = uint32_t(gcb.DelayTime) * 10;
  }
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : r->gif->SColorMap;
  // giflib counts a frame whose raster it could not allocate.
  if (map == nullptr || frame.RasterBits == nullptr) return KXIMGFMT_ERR_FAIL;
  r->interval = interval;
  const int64_t sw = r->gif->SWidth, sh = r->gif->SHeight;
  const GifImageDesc& d = frame.ImageDesc;
  // Parts of a frame outside the screen are dropped, without visiting them:
  // a frame may claim 65535 x 65535 pixels over a tiny screen.
  const int64_t left = d.Left, top = d.Top, fw = d.Width;
  const int64_t x0 = std::max<int64_t>(0, left), x1 = std::min<int64_t>(sw, left + fw);
  const int64_t y0 = std::max<int64_t>(0, top), y1 = std::min<int64_t>(sh, top + int64_t(d.Height));
  for (int64_t cy = y0; cy < y1; ++cy)
    for (int64_t cx = x0; cx < x1; ++cx)
      r->indexCanvas[size_t(cy * sw + cx)] = frame.RasterBits[size_t((cy - top) * fw + (cx - left))];
  for (size_t i = 0; i < r->indexCanvas.size(); ++i) {
    const uint8_t index = r->indexCanvas[i];
    if (index == transparent) continue;
    uint8_t* p = &r->rgbaCanvas[i * 4];
    if (index < map->ColorCount) {
      p[0] = map->Colors[index].Red;
      p[1] = map->Colors[index].Green;
      p[2] = map->Colors[index].Blue;
    } else {
      p[0] = p[1] = p[2] = 0;
    }
    p[3] = 255;
  }
  return KXBASE_ERR_OK;
}

// Brings the reader to frame n, compositing forward (after a rewind when n
// lies behind).
int MoveTo(KxGifReader r, int n) {
  if (n < r->currentIndex || r->currentIndex < 0) Rewind(r);
  while (r->currentIndex != n) {
    const int rc = Composite(r, r->currentIndex + 1);
    if (rc != KXBASE_ERR_OK) return rc;
    ++r->currentIndex;
  }
  return KXBASE_ERR_OK;
}

int HandOut(KxGifReader r, uint32_t imgType, uint32_t imgOrigin, KxImage* image) {
  const uint32_t w = uint32_t(r->gif->SWidth), h = uint32_t(r->gif->SHeight);
  const KxImageInfo wrapInfo{w, h, KXBASE_IMGTYPE_RGBA, w * 4, KXBASE_IMGORIGIN_TOP};
  KxImage wrapped = nullptr;
  const int rc = KxBase_CreateImageWithData(r->rgbaCanvas.data(), &wrapInfo, &wrapped);
  if (rc != KXBASE_ERR_OK) return rc;
  ImagePtr wrapper(wrapped);
  return KxBase_CloneImage(wrapped, TypeOrNatural(imgType, KXBASE_IMGTYPE_RGB), OriginOrTop(imgOrigin), image);
}

int Open(const char* fileName, KxGifLoadInfo* info, std::unique_ptr<KxGifReader_>* out) {
  if (!FileExists(fileName)) return KXBASE_ERR_FILENOTEXIST;
  int error = 0;
  auto r = std::make_unique<KxGifReader_>();
  r->gif = DGifOpenFileName(fileName, &error);
  if (r->gif == nullptr) return KXBASE_ERR_FILEERROR;
  // A file giflib cannot read to its end still gives the frames it read.
  DGifSlurp(r->gif);
  if (r->gif->ImageCount < 1 || r->gif->SWidth <= 0 || r->gif->SHeight <= 0 ||
      uint64_t(r->gif->SWidth) * uint64_t(r->gif->SHeight) > kMaxDecodedPixels)
    return KXBASE_ERR_FILEERROR;
  const size_t pixels = size_t(r->gif->SWidth) * size_t(r->gif->SHeight);
  try {
    r->indexCanvas.assign(pixels, uint8_t(r->gif->SBackGroundColor));
    r->rgbaCanvas.assign(pixels * 4, 0);
  } catch (const std::bad_alloc&) {
    return KXBASE_ERR_OUTOFMEMORY;
  }
  if (info != nullptr)
    *info = KxGifLoadInfo{uint32_t(r->gif->SWidth), uint32_t(r->gif->SHeight), uint32_t(r->gif->SColorResolution),
                          uint32_t(r->gif->ImageCount)};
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
  int error = 0;
  GifFileType* gif = DGifOpenFileName(fileName, &error);
  if (gif == nullptr) return KXBASE_ERR_FILEERROR;
  DGifCloseFile(gif, &error);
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
  if (reader == nullptr || image == nullptr || BadTypeOrOrigin(imgType, imgOrigin) ||
      index >= uint32_t(reader->gif->ImageCount))
    return KXBASE_ERR_INVALIDARG;
  int rc = MoveTo(reader, int(index));
  if (rc != KXBASE_ERR_OK) return rc;
  if ((rc = HandOut(reader, imgType, imgOrigin, image)) != KXBASE_ERR_OK) return rc;
  if (interval != nullptr) *interval = reader->interval;
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_RetrieveImageFromGifReader(KxGifReader reader, uint32_t* index,
                                                                uint32_t* interval, uint32_t imgType,
                                                                uint32_t imgOrigin, KxImage* image) {
  if (reader == nullptr || image == nullptr || BadTypeOrOrigin(imgType, imgOrigin)) return KXBASE_ERR_INVALIDARG;
  const int next = reader->currentIndex + 1 < reader->gif->ImageCount ? reader->currentIndex + 1 : 0;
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
