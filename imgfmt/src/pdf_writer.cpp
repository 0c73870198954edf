// PDF files of one JPEG page per image, written through the PDF library
// loaded from this library's folder for each writer.
#include "conventions.h"
#include "jpeg_origin.h"
#include "pdflib_frame.h"
#include "utf16_name.h"

#include <memory>
#include <string>
#include <vector>

using namespace kximgfmt;

struct KxPdfImageWriterImpl {
  KxDll library = nullptr;
  PDF* pdf = nullptr;

  int Open(const char* fileName);
  int SaveJpegImage(KxImage image, const KxJpegSaveInfo* info);
  int Close();

 private:
  void Release();
};

namespace {

constexpr char kPdfLibrary[] = "libpdflib.so";
constexpr char kVirtualFile[] = "virtual_file";
// What begin_document answers when the library lacks a step before it.
constexpr int kNotBegun = -2;

struct BufferCloser {
  void operator()(KxBuffer_* buffer) const { KxBase_DestroyBuffer(buffer); }
};

}  // namespace

void KxPdfImageWriterImpl::Release() {
  if (const auto del = KX_ENTRY(library, PDF_delete)) del(pdf);
  pdf = nullptr;
  KxBase_DestroyDll(library);
  library = nullptr;
}

int KxPdfImageWriterImpl::Open(const char* fileName) {
  if (pdf != nullptr) return KXBASE_ERR_FAIL;
  if (fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  const int rc = LoadSiblingLibrary(kPdfLibrary, &library);
  if (rc != KXBASE_ERR_OK) return rc;
  const auto create = KX_ENTRY(library, PDF_new);
  pdf = create != nullptr ? create() : nullptr;
  if (pdf == nullptr) {
    KxBase_DestroyDll(library);
    library = nullptr;
    return KXIMGFMT_ERR_FAIL;
  }
  std::u16string name;
  if (!Utf16FileName(fileName, &name)) {
    Release();
    return KXBASE_ERR_INVALIDARG;
  }
  KxDll dll = library;
  PDF* p = pdf;
  int begun = kNotBegun;
  const bool ok = PdfLibTry(dll, p, [&] {
    const auto set = KX_ENTRY(dll, PDF_set_parameter);
    if (set == nullptr) return;
    set(p, "compatibility", "1.4");
    set(p, "errorpolicy", "return");
    set(p, "hypertextencoding", "host");
    // A library without begin_document cannot create the file either.
    const auto begin = KX_ENTRY(dll, PDF_begin_document);
    begun = begin != nullptr ? begin(p, reinterpret_cast<const char*>(name.c_str()), int(name.size() * 2), "") : -1;
  });
  if (ok && begun == -1) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxPdfImageWriterImpl::Open: PDF_begin_document fail, %s", fileName);
    Release();
    return KXBASE_ERR_ACCESSDENIED;
  }
  if (!ok || begun < 0) {
    Release();
    return KXIMGFMT_ERR_FAIL;
  }
  return KXBASE_ERR_OK;
}

int KxPdfImageWriterImpl::SaveJpegImage(KxImage image, const KxJpegSaveInfo* info) {
  if (pdf == nullptr) return KXBASE_ERR_FAIL;
  if (image == nullptr) return KXBASE_ERR_INVALIDARG;
  // An image loaded from a JPEG file and unchanged goes in as that file's
  // bytes; any other is encoded. Either outlives the virtual file reading it.
  std::vector<uint8_t> unchanged;
  std::unique_ptr<KxBuffer_, BufferCloser> buffer;
  void* data = nullptr;
  size_t size = 0;
  if (UnchangedJpegBytes(image, info, &unchanged)) {
    data = unchanged.data();
    size = unchanged.size();
  } else {
    KxBuffer made = nullptr;
    const int rc = KxImgFmt_SaveJpegImageToBuffer(image, info, &made);
    if (rc != KXBASE_ERR_OK) return rc;
    buffer.reset(made);
    KxBase_GetBufferData(made, &data);
    KxBase_GetBufferSize(made, &size);
  }
  KxDll dll = library;
  PDF* p = pdf;
  bool created = false;
  const bool ok = PdfLibTry(dll, p, [&] {
    if (const auto createPvf = KX_ENTRY(dll, PDF_create_pvf)) {
      createPvf(p, kVirtualFile, 0, data, size, "");
      created = true;
    }
  });
  if (!ok || !created) return KXIMGFMT_ERR_FAIL;
  // The page steps run in a frame too: a page that the library refuses or
  // fails to write is reported, not lost behind a success.
  bool added = false;
  PdfLibTry(dll, p, [&] {
    const auto load = KX_ENTRY(dll, PDF_load_image);
    const auto beginPage = KX_ENTRY(dll, PDF_begin_page_ext);
    const auto fit = KX_ENTRY(dll, PDF_fit_image);
    const auto endPage = KX_ENTRY(dll, PDF_end_page_ext);
    const auto closeImage = KX_ENTRY(dll, PDF_close_image);
    if (load == nullptr || beginPage == nullptr || fit == nullptr || endPage == nullptr || closeImage == nullptr)
      return;
    const int loaded = load(p, "auto", kVirtualFile, 0, "page 1");
    if (loaded == -1) return;
    beginPage(p, 0, 0, "");
    fit(p, loaded, 0, 0, "adjustpage");
    endPage(p, "");
    closeImage(p, loaded);
    added = true;
  });
  PdfLibTry(dll, p, [&] {
    if (const auto deletePvf = KX_ENTRY(dll, PDF_delete_pvf)) deletePvf(p, kVirtualFile, 0);
  });
  return added ? KXBASE_ERR_OK : KXIMGFMT_ERR_FAIL;
}

int KxPdfImageWriterImpl::Close() {
  if (pdf == nullptr) return KXBASE_ERR_FAIL;
  KxDll dll = library;
  PDF* p = pdf;
  bool ended = false;
  const bool ok = PdfLibTry(dll, p, [&] {
    if (const auto end = KX_ENTRY(dll, PDF_end_document)) {
      end(p, "");
      ended = true;
    }
  });
  Release();
  // A document whose end failed is no document: the caller hears of it.
  return ok && ended ? KXBASE_ERR_OK : KXIMGFMT_ERR_FAIL;
}

extern "C" KXIMGFMT_API int KxImgFmt_OpenPdfImageWriter(const char* fileName, KxPdfImageWriter* writer) {
  if (writer == nullptr) return KXBASE_ERR_INVALIDARG;
  auto w = std::make_unique<KxPdfImageWriterImpl>();
  const int rc = w->Open(fileName);
  if (rc == KXBASE_ERR_OK) *writer = w.release();
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_SaveJpegImageToPdfImageWriter(KxPdfImageWriter writer, KxImage image,
                                                                   const KxJpegSaveInfo* info) {
  if (writer == nullptr) return KXBASE_ERR_INVALIDARG;
  return writer->SaveJpegImage(image, info);
}

extern "C" KXIMGFMT_API int KxImgFmt_ClosePdfImageWriter(KxPdfImageWriter writer) {
  if (writer == nullptr) return KXBASE_ERR_INVALIDARG;
  const int rc = writer->Close();
  if (rc != KXBASE_ERR_FAIL) delete writer;
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_SavePdfJpegImage(KxImage image, const KxJpegSaveInfo* info,
                                                      const char* fileName) {
  if (fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  // A null image is refused before the target is created or truncated.
  if (image == nullptr) return KXBASE_ERR_INVALIDARG;
  KxPdfImageWriterImpl writer;
  const int rc = writer.Open(fileName);
  if (rc != KXBASE_ERR_OK) return rc;
  const int added = writer.SaveJpegImage(image, info);
  const int closed = writer.Close();
  return added != KXBASE_ERR_OK ? added : closed;
}
