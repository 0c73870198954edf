// Test image files written through the image-formats library.
#include "image_files.h"

#include <cstring>

#include "KxBase.h"
#include "KxImgFmt.h"
#include "config/app_config.h"

namespace apptest {

namespace {

// A new RGB image filled with (r, g, b); null on failure.
KxImage filledImage(QSize size, int r, int g, int b) {
  KxImage image = nullptr;
  if (KxBase_CreateImage(size.width(), size.height(), KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &image) != 0)
    return nullptr;
  KxImageInfo info{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(image, &info);
  KxBase_GetImageData(image, &data);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      // Rows lie widthStep bytes apart, which may be more than 3 * width, so the row offset uses
      // the step. Widening y and x first keeps the products out of int arithmetic.
      uint8_t* p = data + size_t(y) * info.widthStep + 3 * size_t(x);
      p[0] = uint8_t(r);
      p[1] = uint8_t(g);
      p[2] = uint8_t(b);
    }
  return image;
}

}  // namespace

bool writeTiffPages(const QString& fileName, const QVector<QSize>& pages, uint32_t dpi) {
  KxTiffWriter writer = nullptr;
  if (KxImgFmt_OpenTiffWriter(toLocalStdString(fileName).c_str(), &writer) != 0) return false;
  bool ok = true;
  for (int i = 0; i < pages.size(); ++i) {
    // Gives neighbouring pages different greys: 40, 100, 160 and 220 for pages 0 to 3. The cast in
    // filledImage keeps the low byte, so page 4 (280) comes out as 24.
    const int grey = 40 + 60 * i;
    KxImage page = filledImage(pages[i], grey, grey, grey);
    if (page && dpi) KxBase_SetImageDpi(page, dpi, dpi);
    // After a first failure the later pages are still created and destroyed, but no longer saved.
    ok = ok && page && KxImgFmt_SaveImageToTiffWriter(writer, page, nullptr) == 0;
    if (page) KxBase_DestroyImage(page);
  }
  // The close stands left of && so that it runs even when a page failed; swapped, a failure would
  // leave the writer open.
  return KxImgFmt_CloseTiffWriter(writer) == 0 && ok;
}

bool writeJpeg(const QString& fileName, QSize size, int r, int g, int b) {
  KxImage image = filledImage(size, r, g, b);
  if (!image) return false;
  const bool ok = KxImgFmt_SaveJpegImage(image, nullptr, toLocalStdString(fileName).c_str()) == 0;
  KxBase_DestroyImage(image);
  return ok;
}

}  // namespace apptest
