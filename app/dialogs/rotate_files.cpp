// Turning single-page files in place through the image libraries, written beside each file and renamed over it.
#include "dialogs/rotate_files.h"

#include "KxImgFmt.h"
#include "saving/image_saving.h"

namespace {

// The turned page (rotation 0 right, 1 half, 2 left) in *image; answers the code.
int turn(KxImage* image, int rotation) {
  if (rotation == 1) return KxBase_ImageRotate180(*image, nullptr);
  KxImageInfo info{};
  KxBase_GetImageInfo(*image, &info);
  KxImage turned = nullptr;
  const int created = KxBase_CreateImage(info.height, info.width, info.type, info.origin, &turned);
  if (created != KXBASE_ERR_OK) return created;
  uint32_t xDpi = 0, yDpi = 0;
  KxBase_GetImageDpi(*image, &xDpi, &yDpi);
  KxBase_SetImageDpi(turned, xDpi, yDpi);
  const int code = rotation == 0 ? KxBase_ImageRotateRight(*image, turned) : KxBase_ImageRotateLeft(*image, turned);
  KxBase_DestroyImage(*image);
  *image = turned;
  return code;
}

// Loads the file's only page into *image (none for a file of another page count).
int loadSinglePage(const QByteArray& name, KxImage* image) {
  KxImgFmtReader reader = nullptr;
  int code = KxImgFmt_OpenImageReader(name.constData(), 0, &reader);
  if (code != KXBASE_ERR_OK) return code;
  uint32_t count = 0;
  KxImgFmt_GetImagePageCount(reader, &count);
  if (count == 1) code = KxImgFmt_LoadImageFromReader(reader, 0, nullptr, 0, KXBASE_IMGORIGIN_TOP, image);
  KxImgFmt_CloseImageReader(reader);
  return code;
}

}  // namespace

int rotateFiles(const QStringList& files, int rotation, const std::atomic<bool>& stop,
                const std::function<void(int)>& progress, const std::function<void(const QString&)>& saved) {
  int result = KXBASE_ERR_FAIL;
  for (int i = 0; i < files.size() && !stop.load(); ++i) {
    progress(i);
    const QByteArray name = files.at(i).toUtf8();
    KxImage image = nullptr;
    result = loadSinglePage(name, &image);
    if (result == KXBASE_ERR_OK && image) {
      result = turn(&image, rotation);
      if (result == KXBASE_ERR_OK) result = saveImageOrOcr(image, nullptr, false, name.toStdString());
      if (result == KXBASE_ERR_OK) saved(files.at(i));
    }
    if (image) KxBase_DestroyImage(image);
    if (result != KXBASE_ERR_OK) break;
  }
  return result;
}
