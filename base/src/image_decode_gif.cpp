// GIF through giflib: the first frame drawn on the logical screen, whose
// colour table decides the natural type.
#include "image_decoded_picture.h"

#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <new>

namespace kxbase {
namespace {

// A read cursor over the caller's bytes. pos starts at 0 and is moved only by ReadFromMemory,
// which clamps each step, so size - pos cannot wrap.
struct Source {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Near the end it hands over fewer bytes than asked: with 3 bytes left, a request for 10 returns
// 3. giflib takes the short count as a read error, which is how a cut-off file ends in failure.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* src = static_cast<Source*>(gif->UserData);
  if (length < 0) return 0;
  const size_t left = src->size - src->pos;
  const size_t n = size_t(length) < left ? size_t(length) : left;
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
  return int(n);
}

struct GifCloser {
  void operator()(GifFileType* g) const {
    int error = 0;
    DGifCloseFile(g, &error);
  }
};

// With transparent at -1 no pixel byte can match it, so a frame without a graphic control block is
// drawn in full.
struct Frame {
  GifImageDesc desc{};
  int transparent = -1;
};

// Skips to the first image, noting the transparent index of its graphic
// control block.
bool FindFirstImage(GifFileType* gif, Frame* frame) {
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK) return false;
      // This copies the descriptor but not the colour map it points to. The map stays giflib's, so
      // the frame is usable only while the GifFileType is open.
      frame->desc = gif->Image;
      return true;
    }
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* ext = nullptr;
    if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr) {
      GraphicsControlBlock gcb;
      // ext[0] is the length of the sub-block and its data starts at ext + 1. If several control
      // blocks precede the image, the last one read decides.
      if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) frame->transparent = gcb.TransparentColor;
    }
    // An extension is a chain of sub-blocks that ends with a null pointer. It has to be drained,
    // or the next record type would be read from the middle of it.
    while (ext != nullptr)
      if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return false;
  }
}

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, const DecodeLimits& limits, DecodedPicture* picture) {
  Source src{data, size, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, ReadFromMemory, &error));
  if (!gif) return false;
  GifFileType* g = gif.get();
  Frame frame;
  if (!FindFirstImage(g, &frame)) return false;
  const GifImageDesc& d = frame.desc;
  // The frame's own colour table takes precedence over the one shared by the whole file.
  const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : g->SColorMap;
  if (map == nullptr || map->Colors == nullptr || map->ColorCount <= 0 || map->ColorCount > 256) return false;
  if (d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0) return false;
  // The frame may be larger than the screen, and AllocatePicture checks only the screen, so the
  // frame needs its own check before its line buffer is sized.
  if (uint64_t(d.Width) * uint64_t(d.Height) > limits.maxPixels) return false;

  picture->indexed = true;
  for (int i = 0; i < map->ColorCount; ++i)
    picture->palette.push_back(RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0});
  const PaletteMapper mapper(picture->palette);
  const uint32_t width = g->SWidth > 0 ? uint32_t(g->SWidth) : 0;
  const uint32_t height = g->SHeight > 0 ? uint32_t(g->SHeight) : 0;
  if (!AllocatePicture(picture, width, height, mapper.Layout(), limits)) return false;
  // The screen shows its background colour where the frame does not draw.
  const int background = g->SColorMap != nullptr && g->SBackGroundColor < map->ColorCount ? g->SBackGroundColor : 0;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) mapper.Put(picture->Row(y), x, uint32_t(background));

  std::vector<GifPixelType> line;
  try {
    line.resize(size_t(d.Width));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Interlaced frames arrive in four passes.
  static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  // For a height of 10 the passes deliver rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
  const int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
    for (int row = start; row < d.Height; row += step) {
      // Each line is read even if it lies below the screen, because the compressed lines can only
      // be decoded in sequence.
      if (DGifGetLine(g, line.data(), d.Width) != GIF_OK) return false;
      const uint64_t y = uint64_t(d.Top) + uint64_t(row);
      if (y >= height) continue;
      uint8_t* out = picture->Row(uint32_t(y));
      for (int i = 0; i < d.Width; ++i) {
        const uint64_t x = uint64_t(d.Left) + uint64_t(i);
        // Skipped pixels keep the background written earlier.
        if (x >= width || line[size_t(i)] == frame.transparent) continue;
        mapper.Put(out, uint32_t(x), line[size_t(i)]);
      }
    }
  }
  return true;
}

}  // namespace kxbase
