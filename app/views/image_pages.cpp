// Page count and page loading through the generic reader, with the reader closed on every path.
#include "views/image_pages.h"

#include <memory>

#include "KxImgFmt.h"
#include "config/app_config.h"

namespace {

// Answers each request with a reader of its own: open the file, ask for the count or one page, and
// let the unique_ptr close the reader on return. No state is kept between calls, and a failed step
// ends in 0 or null.
struct ReaderCloser {
  void operator()(KxImgFmtReader_* reader) const { KxImgFmt_CloseImageReader(reader); }
};
using Reader = std::unique_ptr<KxImgFmtReader_, ReaderCloser>;

Reader openReader(const QString& fileName) {
  KxImgFmtReader reader = nullptr;
  if (fileName.isEmpty() ||
      KxImgFmt_OpenImageReader(toLocalStdString(fileName).c_str(), 0, &reader) != 0)
    return nullptr;
  return Reader(reader);
}

}  // namespace

int imagePageCount(const QString& fileName) {
  const Reader reader = openReader(fileName);
  uint32_t count = 0;
  if (!reader || KxImgFmt_GetImagePageCount(reader.get(), &count) != 0) return 0;
  return static_cast<int>(count);
}

KxImage loadImagePage(const QString& fileName, int page) {
  // Must come before the cast to unsigned, which would turn -1 into 4294967295.
  if (page < 0) return nullptr;
  const Reader reader = openReader(fileName);
  KxImage image = nullptr;
  if (!reader ||
      KxImgFmt_LoadImageFromReader(reader.get(), static_cast<uint32_t>(page), nullptr, 0, 0, &image) != 0)
    return nullptr;
  return image;
}
