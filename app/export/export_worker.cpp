// The export run: one file per page, one multi-page file, an animated GIF, or OCR documents.
#include "export/export_worker.h"

#include <QByteArray>

#include <algorithm>

#include "KxImgProc.h"

namespace {

constexpr uint32_t kGifInterval = 200;
constexpr uint32_t kGifBackground = 0xFFFFFFFFu;

QByteArray localName(const QString& name) { return name.toUtf8(); }

// Holds an open reader of any format and closes it on every path.
class Reader {
 public:
  explicit Reader(const QString& fileName)
      : m_code(KxImgFmt_OpenImageReader(localName(fileName).constData(), 0, &m_reader)) {}
  ~Reader() {
    if (m_code == KXBASE_ERR_OK) KxImgFmt_CloseImageReader(m_reader);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  int openCode() const { return m_code; }
  uint32_t pageCount() const {
    uint32_t count = 0;
    if (m_code == KXBASE_ERR_OK) KxImgFmt_GetImagePageCount(m_reader, &count);
    return count;
  }
  // A page with the file's own pixel type, top row first.
  int load(uint32_t index, KxImage* image) const {
    KxImgFmtLoadInfo info{};
    return KxImgFmt_LoadImageFromReader(m_reader, index, &info, 0, KXBASE_IMGORIGIN_TOP, image);
  }
  // The page's size (the generic reader reports it with the pixels only).
  int size(uint32_t index, KxImgFmtLoadInfo* info) const {
    KxImage image = nullptr;
    const int code = KxImgFmt_LoadImageFromReader(m_reader, index, info, 0, KXBASE_IMGORIGIN_TOP, &image);
    if (image) KxBase_DestroyImage(image);
    return code;
  }

 private:
  KxImgFmtReader m_reader = nullptr;
  int m_code;
};

struct ImageHolder {
  KxImage image = nullptr;
  ~ImageHolder() {
    if (image) KxBase_DestroyImage(image);
  }
};

// Calls pageFn(image) for every page of every file until it, a read or stop
// fails the run; answers the first failure's code, else 0.
int eachPage(const ExportJob& job, const std::atomic<int>& stop, const std::function<void(int)>& progress,
             const std::function<int(KxImage)>& pageFn) {
  for (int i = 0; i < job.files.size() && !stop.load(); ++i) {
    progress(i);
    Reader reader(job.files.at(i));
    if (reader.openCode() != KXBASE_ERR_OK) return reader.openCode();
    const uint32_t pages = reader.pageCount();
    for (uint32_t p = 0; p < pages && !stop.load(); ++p) {
      ImageHolder page;
      const int loaded = reader.load(p, &page.image);
      if (loaded != KXBASE_ERR_OK) return loaded;
      const int code = pageFn(page.image);
      if (code != KXBASE_ERR_OK) return code;
    }
  }
  return KXBASE_ERR_OK;
}

int exportOcrList(const ExportJob& job, const std::atomic<int>& stop, const std::function<void(int)>& progress) {
  KxOCRMgr mgr = nullptr;
  const int created = KxImgProc_CreateOCRMgr(KXIMGPROC_OCRMGR_AUTO, &mgr);
  if (created != KXBASE_ERR_OK) return created;
  const int gathered = eachPage(job, stop, progress, [mgr](KxImage image) {
    return KxImgProc_AddToImageOCRList(mgr, image);
  });
  int code = gathered;
  if (gathered == KXBASE_ERR_OK) {
    const QByteArray out = localName(job.folder + job.name + job.suffix);
    code = KxImgProc_ImageListOCRToFile(mgr, KXIMGPROC_OCRFILE_BYNAME, out.constData(), nullptr, nullptr);
  }
  KxImgProc_DestroyOCRMgr(mgr);
  return code;
}

int exportGif(const ExportJob& job, const std::atomic<int>& stop, const std::function<void(int)>& progress) {
  // The canvas holds the largest page in both directions.
  KxGifSaveInfo canvas{};
  for (const QString& file : job.files) {
    Reader reader(file);
    if (reader.openCode() != KXBASE_ERR_OK) continue;
    for (uint32_t p = 0; p < reader.pageCount(); ++p) {
      KxImgFmtLoadInfo info{};
      if (reader.size(p, &info) != KXBASE_ERR_OK) continue;
      canvas.width = std::max(canvas.width, info.width);
      canvas.height = std::max(canvas.height, info.height);
    }
  }
  KxGifWriter writer = nullptr;
  const QByteArray out = localName(job.folder + job.name + job.suffix);
  const int opened = KxImgFmt_OpenGifWriter(out.constData(), &canvas, &writer);
  if (opened != KXBASE_ERR_OK) return opened;
  const int code = eachPage(job, stop, progress, [writer](KxImage image) {
    return KxImgFmt_SaveImageToGifWriter(writer, kGifInterval, kGifBackground, image);
  });
  const int closed = KxImgFmt_CloseGifWriter(writer);
  return code != KXBASE_ERR_OK ? code : closed;
}

int exportMultiPage(const ExportJob& job, const std::atomic<int>& stop, const std::function<void(int)>& progress) {
  KxImgFmtWriter writer = nullptr;
  const QByteArray out = localName(job.folder + job.name + job.suffix);
  const int opened = KxImgFmt_OpenImageWriter(out.constData(), 0, &writer);
  if (opened != KXBASE_ERR_OK) return opened;
  const SaveParam& param = job.param;
  const int code = eachPage(job, stop, progress, [writer, &param](KxImage image) {
    const KxImgFmtSaveInfo info = saveInfoFor(image, param);
    return KxImgFmt_SaveImageToWriter(writer, image, &info);
  });
  const int closed = KxImgFmt_CloseImageWriter(writer);
  return code != KXBASE_ERR_OK ? code : closed;
}

// Every page its own file: the name alone for a single page, else the name
// and a running number of three digits or more, so no page replaces another.
int exportOnePerPage(const ExportJob& job, const std::atomic<int>& stop, const std::function<void(int)>& progress) {
  bool singlePage = job.files.size() == 1;
  if (singlePage) {
    Reader reader(job.files.first());
    singlePage = reader.openCode() == KXBASE_ERR_OK && reader.pageCount() == 1;
  }
  int number = 0;
  int last = KXBASE_ERR_FAIL;
  const int code = eachPage(job, stop, progress, [&](KxImage image) {
    ++number;
    const QString name = singlePage ? job.name : job.name + QString::asprintf("%03d", number);
    const KxImgFmtSaveInfo info = saveInfoFor(image, job.param);
    last = saveImageOrOcr(image, &info, job.param.ocr, (job.folder + name + job.suffix).toStdString());
    return last;
  });
  return code != KXBASE_ERR_OK ? code : last;
}

}  // namespace

int exportPages(const ExportJob& job, const std::atomic<int>& stop, const std::function<void(int)>& progress) {
  if (!job.saveAsMulti) return exportOnePerPage(job, stop, progress);
  if (job.param.ocr) return exportOcrList(job, stop, progress);
  if (job.suffix == QLatin1String(".gif")) return exportGif(job, stop, progress);
  return exportMultiPage(job, stop, progress);
}
