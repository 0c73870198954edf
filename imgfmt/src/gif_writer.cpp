// GIF writer and one-call save over giflib: each frame is centred on the
// canvas, reduced to 256 colours and written out at once, so memory does not
// grow with the frame count. The file takes its name at the close, and only
// when every frame reached it.
#include "conventions.h"
#include "staged_file.h"

#include <gif_lib.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

// Turns a run of images into one looping GIF. Opening creates a staged file and a giflib handle on
// its descriptor; the first frame fixes the canvas and sizes the three colour planes, which later
// frames reuse. Each image is laid out in the planes, then quantized to a palette of its own and
// written as a frame covering the whole canvas. A failed write sets a flag that refuses further
// frames and makes the close discard the staged file instead of committing it.
struct KxGifWriter_ {
  uint32_t canvasWidth = 0;
  uint32_t canvasHeight = 0;
  GifFileType* gif = nullptr;
  kximgfmt::StagedFile file;
  // A frame that did not reach the file: the document is lost, and giflib
  // is not asked to write any more.
  bool failed = false;
  // Frames written completely. While it is 0, the canvas size, the screen descriptor and the loop
  // block are still to be settled.
  uint32_t frameCount = 0;
  // One byte per canvas pixel in each plane, rows packed without padding, as GifQuantizeBuffer
  // expects.
  std::vector<uint8_t> redPlane, greenPlane, bluePlane;
};

namespace kximgfmt {
namespace {

int OpenForWriting(const char* fileName, StagedFile* file, GifFileType** gif) {
  // giflib's own open creates files readable by the owner only; a saved
  // picture gets the usual mode.
  const int fd = file->Create(fileName);
  int error = 0;
  *gif = fd >= 0 ? EGifOpenFileHandle(fd, &error) : nullptr;
  if (*gif != nullptr) {
    // The control and loop extensions belong to GIF89a. The version goes out with the screen
    // descriptor, so it must be set before the first frame.
    EGifSetGifVersion(*gif, true);
    return KXBASE_ERR_OK;
  }
  // Without a giflib handle nobody else closes the descriptor; a negative one was never opened.
  if (fd >= 0) close(fd);
  KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxImgFmt_OpenGifWriter: EGifOpenFileName fail, %s", fileName);
  return KXBASE_ERR_ACCESSDENIED;
}

// Places the image's visible part in the middle of the planes.
void Place(KxGifWriter w, KxImage image, uint32_t bgColor) {
  // Red sits in the lowest byte: 0x000000FF gives red 255, green 0, blue 0. The top byte is
  // ignored.
  const uint8_t bg[3] = {uint8_t(bgColor), uint8_t(bgColor >> 8), uint8_t(bgColor >> 16)};
  // The planes still hold the previous frame, and a smaller image would leave its edges showing.
  std::fill(w->redPlane.begin(), w->redPlane.end(), bg[0]);
  std::fill(w->greenPlane.begin(), w->greenPlane.end(), bg[1]);
  std::fill(w->bluePlane.begin(), w->bluePlane.end(), bg[2]);
  KxImageInfo ii{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(image, &ii);
  KxBase_GetImageData(image, &data);
  const uint32_t cw = w->canvasWidth, ch = w->canvasHeight;
  const uint32_t copyW = std::min(ii.width, cw), copyH = std::min(ii.height, ch);
  // Each axis is either cropped or padded, half on each side. An image 100 wide on a canvas of 60
  // gives copyW 60, srcX 20, dstX 0; one 60 wide on 100 gives copyW 60, srcX 0, dstX 20. An odd
  // rest leaves the extra pixel on the right or at the bottom.
  const uint32_t srcX = ii.width > cw ? (ii.width - cw) / 2 : 0, srcY = ii.height > ch ? (ii.height - ch) / 2 : 0;
  const uint32_t dstX = cw > ii.width ? (cw - ii.width) / 2 : 0, dstY = ch > ii.height ? (ch - ii.height) / 2 : 0;
  // Binary images do not get here, as the caller turns them grey first. The fourth byte of the
  // alpha types is stepped over, not blended.
  const uint32_t bpp = ii.type == KXBASE_IMGTYPE_GRAY ? 1 : ii.type <= KXBASE_IMGTYPE_RGB ? 3 : 4;
  const bool bgrOrder = ii.type == KXBASE_IMGTYPE_BGR || ii.type == KXBASE_IMGTYPE_BGRA;
  for (uint32_t i = 0; i < copyH; ++i) {
    // The canvas runs from the top, so bottom-up images are read backwards: with height 10 and
    // srcY 0, the first line comes from row 9.
    const uint32_t row = ii.origin == KXBASE_IMGORIGIN_BOTTOM ? ii.height - 1 - (srcY + i) : srcY + i;
    const uint8_t* in = data + size_t(row) * ii.widthStep + size_t(srcX) * bpp;
    const size_t out = size_t(dstY + i) * cw + dstX;
    for (uint32_t j = 0; j < copyW; ++j, in += bpp) {
      const uint8_t r = bpp == 1 ? in[0] : bgrOrder ? in[2] : in[0];
      const uint8_t b = bpp == 1 ? in[0] : bgrOrder ? in[0] : in[2];
      w->redPlane[out + j] = r;
      w->greenPlane[out + j] = bpp == 1 ? in[0] : in[1];
      w->bluePlane[out + j] = b;
    }
  }
}

struct MapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// The steps that work in memory come first: if one of them fails, nothing has been written, failed
// stays false and the writer can take another frame. From the screen descriptor on, a failure
// loses the document.
int WriteFrame(KxGifWriter w, uint32_t interval) {
  const uint32_t cw = w->canvasWidth, ch = w->canvasHeight;
  // EGifPutImageDesc makes its own copy of the map, so this one can be freed on return.
  std::unique_ptr<ColorMapObject, MapDeleter> map(GifMakeMapObject(256, nullptr));
  if (!map) return KXIMGFMT_ERR_FAIL;
  std::vector<GifByteType> raster;
  try {
    raster.resize(size_t(cw) * ch);
  } catch (const std::bad_alloc&) {
    return KXBASE_ERR_OUTOFMEMORY;
  }
  int colours = 256;
  if (GifQuantizeBuffer(cw, ch, &colours, w->redPlane.data(), w->greenPlane.data(), w->bluePlane.data(),
                        raster.data(), map->Colors) != GIF_OK)
    return KXIMGFMT_ERR_FAIL;
  GifFileType* gif = w->gif;
  // The descriptor waits for the first frame because the canvas size may come from it. It carries
  // no global colour map, so each frame must bring its own.
  if (w->frameCount == 0 && EGifPutScreenDesc(gif, int(cw), int(ch), 8, 0, nullptr) != GIF_OK) {
    w->failed = true;
    return KXIMGFMT_ERR_FAIL;
  }
  // GIF counts delays in hundredths of a second and interval is divided by ten: 50 becomes 5, and
  // anything below 10 becomes 0.
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, int(interval / 10), NO_TRANSPARENT_COLOR};
  GifByteType gce[4];
  EGifGCBToExtension(&gcb, gce);
  // A control block applies to the image that follows it, so it has to go out before the image
  // descriptor.
  bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK;
  if (ok && w->frameCount == 0) {  // loop forever
    static const GifByteType kLoop[3] = {1, 0, 0};
    ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif, 3, kLoop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, int(cw), int(ch), false, map.get()) == GIF_OK;
  for (uint32_t y = 0; ok && y < ch; ++y) ok = EGifPutLine(gif, raster.data() + size_t(y) * cw, int(cw)) == GIF_OK;
  if (ok) return KXBASE_ERR_OK;
  // Part of the frame may already be in the file and cannot be taken back.
  w->failed = true;
  return KXIMGFMT_ERR_FAIL;
}

}  // namespace
}  // namespace kximgfmt

using namespace kximgfmt;

extern "C" KXIMGFMT_API int KxImgFmt_OpenGifWriter(const char* fileName, const KxGifSaveInfo* saveInfo,
                                                   KxGifWriter* writer) {
  if (fileName == nullptr || writer == nullptr) return KXBASE_ERR_INVALIDARG;
  auto w = std::make_unique<KxGifWriter_>();
  const int rc = OpenForWriting(fileName, &w->file, &w->gif);
  if (rc != KXBASE_ERR_OK) return rc;
  if (saveInfo != nullptr) {
    w->canvasWidth = saveInfo->width;
    w->canvasHeight = saveInfo->height;
  }
  *writer = w.release();
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_SaveImageToGifWriter(KxGifWriter writer, uint32_t interval, uint32_t bgColor,
                                                          KxImage image) {
  if (writer == nullptr || image == nullptr) return KXBASE_ERR_INVALIDARG;
  if (writer->failed) return KXIMGFMT_ERR_FAIL;
  KxImageInfo ii{};
  int rc = KxBase_GetImageInfo(image, &ii);
  if (rc != KXBASE_ERR_OK) return rc;
  // Place reads whole bytes per sample. The grey clone no longer matches this test, so the call
  // nests only once, and gray keeps the clone alive until it returns.
  if (ii.type == KXBASE_IMGTYPE_BINARY) {
    ImagePtr gray;
    if ((rc = CloneWhole(image, KXBASE_IMGTYPE_GRAY, ii.origin, &gray)) != KXBASE_ERR_OK) return rc;
    return KxImgFmt_SaveImageToGifWriter(writer, interval, bgColor, gray.get());
  }
  if (writer->frameCount == 0) {
    // Zero means "take it from the first image", for each side alone: 640 by 0 with a first image
    // of 800 by 600 gives a canvas of 640 by 600.
    if (writer->canvasWidth == 0) writer->canvasWidth = ii.width;
    if (writer->canvasHeight == 0) writer->canvasHeight = ii.height;
    // giflib keeps sizes in 16 bits.
    if (writer->canvasWidth > 0xFFFF || writer->canvasHeight > 0xFFFF) return KXBASE_ERR_INVALIDARG;
    const size_t size = size_t(writer->canvasWidth) * writer->canvasHeight;
    try {
      writer->redPlane.assign(size, 0);
      writer->greenPlane.assign(size, 0);
      writer->bluePlane.assign(size, 0);
    } catch (const std::bad_alloc&) {
      // Emptied together so that the planes agree in size; frameCount is still 0, so the next call
      // allocates them again.
      writer->redPlane.clear();
      writer->greenPlane.clear();
      writer->bluePlane.clear();
      return KXBASE_ERR_OUTOFMEMORY;
    }
  }
  Place(writer, image, bgColor);
  if ((rc = WriteFrame(writer, interval)) != KXBASE_ERR_OK) return rc;
  ++writer->frameCount;
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_CloseGifWriter(KxGifWriter writer) {
  if (writer == nullptr) return KXBASE_ERR_INVALIDARG;
  // Frees the writer on every way out, including a failed close.
  std::unique_ptr<KxGifWriter_> owned(writer);
  bool ok = !writer->failed;
  // Closing without any frame still produces a file, with a screen of 0 by 0, which the GIF reader
  // refuses to open.
  if (ok && writer->frameCount == 0) ok = EGifPutScreenDesc(writer->gif, 0, 0, 8, 0, nullptr) == GIF_OK;
  // The close stands left of the && below so that it runs even when ok is already false; swapped,
  // the handle would leak.
  int error = 0;
  // EGifCloseFile writes the trailer and frees the giflib handle in any case.
  ok = EGifCloseFile(writer->gif, &error) == GIF_OK && ok;
  if (!ok) {
    writer->file.Discard();
    return KXIMGFMT_ERR_FAIL;
  }
  // Only after EGifCloseFile has flushed the last bytes may the staged file take its name.
  return writer->file.Commit() ? KXBASE_ERR_OK : KXIMGFMT_ERR_FAIL;
}

extern "C" KXIMGFMT_API int KxImgFmt_SaveGifImage(KxImage image, const KxGifSaveInfo* saveInfo, uint32_t interval,
                                                  uint32_t bgColor, const char* fileName) {
  if (fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  // A null image is refused before the target is created or truncated.
  if (image == nullptr) return KXBASE_ERR_INVALIDARG;
  KxGifWriter writer = nullptr;
  int rc = KxImgFmt_OpenGifWriter(fileName, saveInfo, &writer);
  if (rc != KXBASE_ERR_OK) return rc;
  rc = KxImgFmt_SaveImageToGifWriter(writer, interval, bgColor, image);
  // A frame refused before it was written leaves nothing to put in place.
  if (rc != KXBASE_ERR_OK) writer->failed = true;
  // The close is needed after a failed save too, since it frees the writer; the save's own code is
  // the one reported.
  const int closed = KxImgFmt_CloseGifWriter(writer);
  return rc != KXBASE_ERR_OK ? rc : closed;
}
