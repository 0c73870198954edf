// The strip's picture conversions: a loaded page as a QImage, and its thumbnail.
#include "thumbnails/thumbnail_image.h"

#include "views/picture_scaling.h"

// Apart from binary pages the result points into the pixels of image, which must therefore stay
// alive and unchanged while the result is in use.
QImage thumbnailSource(KxImage image) {
  KxImageInfo info{};
  uint8_t* data = nullptr;
  if (KxBase_GetImageInfo(image, &info) != KXBASE_ERR_OK ||
      KxBase_GetImageData(image, &data) != KXBASE_ERR_OK || !data)
    return {};
  const int w = int(info.width), h = int(info.height), step = int(info.widthStep);
  switch (info.type) {
    case KXBASE_IMGTYPE_BINARY: {
      QImage mono(data, w, h, step, QImage::Format_Mono);
      mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});  // a set bit is white
      return mono.convertToFormat(QImage::Format_Grayscale8);
    }
    case KXBASE_IMGTYPE_GRAY: return QImage(data, w, h, step, QImage::Format_Grayscale8);
    case KXBASE_IMGTYPE_RGB: return QImage(data, w, h, step, QImage::Format_RGB888);
    case KXBASE_IMGTYPE_RGBA: return QImage(data, w, h, step, QImage::Format_RGBA8888);
    default: return {};
  }
}

std::unique_ptr<QImage> createThumbnail(const QImage& image, int size) {
  const int w = image.width(), h = image.height();
  QImage thumbnail;
  if (w > size || h > size) {
    // The longer side becomes size and the other is rounded down: 2480 x 3508 at 120 gives 120 *
    // 2480 / 3508 = 84, so 84 x 120.
    const QSize target = w < h ? QSize(size * w / h, size) : QSize(size, size * h / w);
    thumbnail = scaledPicture(image, target);
  } else {
    // copy() detaches the pixels, since the source may only borrow the buffer of a loaded page.
    thumbnail = image.copy();
  }
  if (thumbnail.isNull()) return nullptr;
  return std::make_unique<QImage>(std::move(thumbnail));
}
