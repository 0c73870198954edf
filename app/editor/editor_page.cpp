// Wrapping a page for the image editor and making a page of its result.
#include "editor/editor_page.h"

#include <cmath>

namespace {

// Translates between library pages and Qt pictures for four pixel types, top-down in both
// directions. Towards the editor the page's memory is wrapped and its resolution converted from
// dots per inch to dots per metre; on the way back the pixels are copied into a new page that the
// caller owns. The resolution then comes from the arguments, not from the picture's rounded metric
// value. Failures give a null picture or a null page.
constexpr double kMetresPerInch = 0.0254;

}  // namespace

QImage editorImageOfPage(KxImage page) {
  KxImageInfo info{};
  uint8_t* data = nullptr;
  uint32_t xDpi = 0, yDpi = 0;
  if (KxBase_GetImageInfo(page, &info) != 0 || KxBase_GetImageData(page, &data) != 0 || !data ||
      info.origin != KXBASE_IMGORIGIN_TOP || KxBase_GetImageDpi(page, &xDpi, &yDpi) != 0)
    return QImage();
  QImage::Format format;
  switch (info.type) {
    case KXBASE_IMGTYPE_BINARY: format = QImage::Format_Mono; break;
    case KXBASE_IMGTYPE_GRAY: format = QImage::Format_Grayscale8; break;
    case KXBASE_IMGTYPE_RGB: format = QImage::Format_RGB888; break;
    case KXBASE_IMGTYPE_RGBA: format = QImage::Format_RGBA8888; break;
    default: return QImage();
  }
  // The row step is passed explicitly because Qt would otherwise assume rows aligned to 4 bytes.
  // The buffer is not owned by the picture.
  QImage picture(data, int(info.width), int(info.height), int(info.widthStep), format);
  if (format == QImage::Format_Mono) picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});  // 1 is white
  // 300 dpi becomes 300 / 0.0254 = 11811.02, stored as 11811.
  picture.setDotsPerMeterX(int(std::lround(xDpi / kMetresPerInch)));
  picture.setDotsPerMeterY(int(std::lround(yDpi / kMetresPerInch)));
  return picture;
}

OwnedImage pageOfEditorImage(const QImage& picture, uint32_t xDpi, uint32_t yDpi) {
  uint32_t type = 0;
  switch (picture.format()) {
    case QImage::Format_Mono: type = KXBASE_IMGTYPE_BINARY; break;
    case QImage::Format_Grayscale8: type = KXBASE_IMGTYPE_GRAY; break;
    case QImage::Format_RGB888: type = KXBASE_IMGTYPE_RGB; break;
    case QImage::Format_RGBA8888: type = KXBASE_IMGTYPE_RGBA; break;
    default: return nullptr;
  }
  if (picture.isNull()) return nullptr;
  // The picture's own row length goes along so that padding is skipped: a 10-pixel RGB row
  // allocated by Qt takes 32 bytes, not 30.
  const KxImageInfo info{uint32_t(picture.width()), uint32_t(picture.height()), type,
                         uint32_t(picture.bytesPerLine()), KXBASE_IMGORIGIN_TOP};
  KxImage page = nullptr;
  if (KxBase_CreateImageFromData(picture.constBits(), &info, nullptr, type, KXBASE_IMGORIGIN_TOP, &page) != 0)
    return nullptr;
  OwnedImage owned(page);
  KxBase_SetImageDpi(page, xDpi, yDpi);
  return owned;
}
