// Pages and files of the saving tests: test images, files on disk and what outside programs read from them.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <string>

#include "KxImgFmt.h"
#include "ocr_fixture.h"

namespace savingtest {

struct ImageCloser {
  void operator()(KxImage_* image) const { KxBase_DestroyImage(image); }
};
using Image = std::unique_ptr<KxImage_, ImageCloser>;

// A page of one pixel type with a pattern (noise, which no coder shrinks,
// when asked), at 200 dpi.
inline Image makeImage(uint32_t type, uint32_t width = 64, uint32_t height = 48, bool noise = false) {
  KxImage image = nullptr;
  if (KxBase_CreateImage(width, height, type, KXBASE_IMGORIGIN_TOP, &image) != KXBASE_ERR_OK) return nullptr;
  KxImageInfo info{};
  KxBase_GetImageInfo(image, &info);
  uint8_t* data = nullptr;
  KxBase_GetImageData(image, &data);
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < info.widthStep; ++x) {
      seed = seed * 1103515245u + 12345u;
      data[y * info.widthStep + x] = noise ? uint8_t(seed >> 16) : uint8_t((x * 7 + y * 3) | 1);
    }
  KxBase_SetImageDpi(image, 200, 200);
  return Image(image);
}

inline Image loadImage(const QString& file) {
  KxImage image = nullptr;
  if (KxImgFmt_LoadImage(file.toUtf8().constData(), 0, nullptr, 0, 0, &image) != KXBASE_ERR_OK) return nullptr;
  return Image(image);
}

// A fresh folder of the test's own.
inline QString folder(const QString& name) {
  const QString path = QString::fromStdString(ocr_fixture::work_path(name.toStdString()));
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path + "/";
}

inline QByteArray bytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline std::string quoted(const QString& s) { return "'" + s.toStdString() + "'"; }

// The compression scheme tiffinfo reports for the first page.
inline std::string tiffCompression(const QString& file) {
  int status = 0;
  const std::string info = ocr_fixture::shell("tiffinfo " + quoted(file) + " 2>/dev/null", &status);
  const auto at = info.find("Compression Scheme:");
  if (at == std::string::npos) return "none reported";
  return info.substr(at + 20, info.find('\n', at) - at - 20);
}

inline std::string pdfText(const QString& file) {
  return ocr_fixture::shell("pdftotext " + quoted(file) + " - 2>/dev/null");
}

// The rendered page of known words (300 dpi, gray), made once per program.
inline QString knownWordsPage() {
  static const QString page = [] {
    const std::string png = ocr_fixture::work_path("known-words.png");
    ocr_fixture::render_page(png);
    return QString::fromStdString(png);
  }();
  return page;
}

// While it lives, every write past the limit fails, as on a full disk (root
// passes any permission, so a folder cannot be made unwritable).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*previous_)(int) = nullptr;
};

}  // namespace savingtest
