// KxOCRTesseract: Tesseract's orientation detection, text recognition and renderers.
#include "ocr_tesseract.h"

#include <tesseract/baseapi.h>
#include <tesseract/renderer.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "kx_tessdata.h"
#include "ocr_temp_file.h"

namespace {

// An image as Tesseract takes it: RGB rows top-down, whole when the image
// already is one, else a clone of its region of interest.
class rgb_view {
 public:
  // The first failing step ends the setup and its code stays in code(), which callers check before
  // hand_to. Without a clone the view only borrows the image, which must then outlive it.
  explicit rgb_view(KxImage image) {
    KxImageInfo info{};
    code_ = KxBase_GetImageInfo(image, &info);
    if (code_ != KXBASE_ERR_OK) return;
    source_ = image;
    // A gray page fails the type test and is cloned; an RGB image stored top-down is used in place
    // without a copy.
    if (info.type != KXBASE_IMGTYPE_RGB || info.origin != KXBASE_IMGORIGIN_TOP) {
      code_ = KxBase_CloneImage(image, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &clone_);
      if (code_ != KXBASE_ERR_OK) return;
      source_ = clone_;
      // Size and row step must describe the clone, not the source: a row of 64 gray pixels holds
      // 64 bytes of pixels, the same row in RGB 192.
      code_ = KxBase_GetImageInfo(clone_, &info);
      if (code_ != KXBASE_ERR_OK) return;
    }
    width_ = static_cast<int>(info.width);
    height_ = static_cast<int>(info.height);
    stride_ = static_cast<int>(info.widthStep);
    uint32_t x_dpi = 0;
    uint32_t y_dpi = 0;
    KxBase_GetImageDpi(image, &x_dpi, &y_dpi);
    // Tesseract takes a single resolution, so the two axes are averaged in whole numbers: 300 and
    // 200 give 250.
    dpi_ = static_cast<int>((x_dpi + y_dpi) / 2);
    code_ = KxBase_GetImageData(source_, &data_);
  }
  // Only the clone belongs to the view; the caller's image is left alone.
  ~rgb_view() {
    if (clone_) KxBase_DestroyImage(clone_);
  }
  rgb_view(const rgb_view&) = delete;
  rgb_view& operator=(const rgb_view&) = delete;

  int code() const { return code_; }
  void hand_to(tesseract::TessBaseAPI& api) const {
    api.SetImage(data_, width_, height_, 3, stride_);
    // The resolution applies to the image set just before, so this has to follow SetImage. The 3
    // above is the number of bytes per pixel.
    api.SetSourceResolution(dpi_);
  }

 private:
  int code_ = KXBASE_ERR_INVALIDARG;
  KxImage source_ = nullptr;
  KxImage clone_ = nullptr;
  uint8_t* data_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  int dpi_ = 0;
};

// GetUTF8Text hands over an array made with new[], which the caller must release with delete[].
struct text_deleter {
  void operator()(char* text) const { delete[] text; }
};

bool ends_with(const std::string& name, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  // The length test comes first so that the subtraction cannot wrap around for a name shorter than
  // the suffix.
  return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
}

}  // namespace

KxOCRTesseract::KxOCRTesseract() : data_folder_(kx::tessdata::folder_for(kx::ocr::library_folder())) {}

KxOCRTesseract::~KxOCRTesseract() { ClearImageList(); }

int KxOCRTesseract::Init() {
  if (api_) return KXBASE_ERR_FAIL;
  std::unique_ptr<tesseract::TessBaseAPI> api(new (std::nothrow) tesseract::TessBaseAPI);
  if (!api) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRTesseract::Init: TessBaseAPICreate fail");
    return KXIMGPROC_ERR_OCRINIT;
  }
  if (api->Init(data_folder_.c_str(), kx::tessdata::direction_languages, tesseract::OEM_DEFAULT) != 0) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRTesseract::Init: TessBaseAPIInit3 fail");
    return KXIMGPROC_ERR_OCRINIT;
  }
  api->SetPageSegMode(tesseract::PSM_AUTO_OSD);
  // Stored only once Init has succeeded, so a set api_ means a ready instance; on the failures
  // above the local one is destroyed.
  api_ = std::move(api);
  return KXBASE_ERR_OK;
}

int KxOCRTesseract::Deinit() {
  if (!api_) return KXBASE_ERR_FAIL;
  ClearImageList();
  text_.reset();
  api_.reset();
  return KXBASE_ERR_OK;
}

// Returns the cached instance or builds it. A failure is not remembered, so the next text call
// tries again; a success is kept until Deinit or destruction.
tesseract::TessBaseAPI* KxOCRTesseract::text_api() {
  if (text_) return text_.get();
  std::unique_ptr<tesseract::TessBaseAPI> api(new (std::nothrow) tesseract::TessBaseAPI);
  const std::string languages = kx::tessdata::text_languages(data_folder_);
  if (!api || api->Init(data_folder_.c_str(), languages.c_str(), tesseract::OEM_DEFAULT) != 0) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRTesseract: Init fail for the text languages %s in %s",
                     languages.c_str(), data_folder_.c_str());
    return nullptr;
  }
  api->SetPageSegMode(tesseract::PSM_AUTO_OSD);
  text_ = std::move(api);
  return text_.get();
}

int KxOCRTesseract::ImageOCR(KxImage image, KxOCRRet* out) {
  if (!image || !out) return KXBASE_ERR_INVALIDARG;
  rgb_view view(image);
  if (view.code() != KXBASE_ERR_OK) return view.code();
  tesseract::TessBaseAPI* api = text_api();
  if (!api) return KXIMGPROC_ERR_OCR;
  kx::tessdata::fit_threads_to_load();
  view.hand_to(*api);
  std::unique_ptr<char[], text_deleter> text(api->GetUTF8Text());
  // Drops the page's image and results but keeps the loaded languages, so the cached instance
  // holds no page between calls. The text is an allocation of its own and survives this.
  api->Clear();
  if (!text) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRTesseract::ImageOCR: TessBaseAPIGetUTF8Text fail");
    return KXIMGPROC_ERR_OCR;
  }
  // Tesseract's UTF-8 is this system's narrow encoding.
  KxOCRRet ret = kx::ocr::new_result(text.get());
  if (!ret) return KXBASE_ERR_OUTOFMEMORY;
  *out = ret;
  return KXBASE_ERR_OK;
}

// Turns an image file, possibly of several pages, into one document. The kind is checked first, so
// a refused kind creates no output; later failures remove the file that was being produced.
int KxOCRTesseract::render(const char* input, uint32_t kind, const char* fileName) {
  const char* extension = nullptr;
  if (kind == KXIMGPROC_OCRFILE_PDF)
    extension = ".pdf";
  else if (kind == KXIMGPROC_OCRFILE_TXT)
    extension = ".txt";
  else
    return KXIMGPROC_ERR_OCRKIND;
  // The renderer adds its extension to the base; a name already ending in
  // it (exact case) is written directly.
  std::string base = fileName;
  // "out.pdf" is cut to "out", rendered as "out.pdf" and needs no rename. "out.PDF" is not cut, is
  // rendered as "out.PDF.pdf" and is then renamed to "out.PDF".
  if (ends_with(base, extension)) base.resize(base.size() - std::strlen(extension));
  const std::string produced = base + extension;
  tesseract::TessBaseAPI* api = text_api();
  if (!api) return KXIMGPROC_ERR_OCR;
  std::unique_ptr<tesseract::TessResultRenderer> renderer;
  if (kind == KXIMGPROC_OCRFILE_PDF)
    renderer.reset(new (std::nothrow) tesseract::TessPDFRenderer(base.c_str(), data_folder_.c_str(), false));
  else
    renderer.reset(new (std::nothrow) tesseract::TessTextRenderer(base.c_str()));
  // A renderer that could not open its output file reports itself as not happy. It is destroyed
  // before the remove, so the file is no longer open by then.
  if (!renderer || !renderer->happy()) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRTesseract: no renderer for %s", produced.c_str());
    renderer.reset();
    std::remove(produced.c_str());
    return KXIMGPROC_ERR_OCR;
  }
  kx::tessdata::fit_threads_to_load();
  // happy() is asked again because writing the output can fail although the pages were recognised.
  const bool processed = api->ProcessPages(input, nullptr, 0, renderer.get()) && renderer->happy();
  // Destroying the renderer also closes the file, so this has to come before the file is removed
  // or renamed below.
  renderer.reset();  // finishes the document
  if (!processed) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRTesseract: ProcessPages fail in=%s, out=%s", input,
                     produced.c_str());
    std::remove(produced.c_str());
    return KXIMGPROC_ERR_OCR;
  }
  // rename replaces an existing file; a failed move is a failed run.
  if (produced != fileName && std::rename(produced.c_str(), fileName) != 0) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRTesseract: rename fail %s to %s", produced.c_str(), fileName);
    std::remove(produced.c_str());
    return KXIMGPROC_ERR_OCR;
  }
  return KXBASE_ERR_OK;
}

int KxOCRTesseract::ImageOCRToFile(KxImage image, uint32_t outType, const char* fileName) {
  if (!image || !fileName || outType > KXIMGPROC_OCRFILE_OFD) return KXBASE_ERR_INVALIDARG;
  // An unknown extension gives 0 here and is not refused at once: the BMP is still written, and
  // render then answers KXIMGPROC_ERR_OCRKIND, as it does for RTF, XLS and OFD.
  const uint32_t kind = outType == KXIMGPROC_OCRFILE_BYNAME ? kx::ocr::file_type_of(fileName) : outType;
  kx::ocr::temp_file bmp("bmp");
  const int saved = KxImgFmt_SaveBmpImage(image, nullptr, bmp.name());
  if (saved != KXBASE_ERR_OK) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRTesseract::ImageOCRToFile: KxImgFmt_SaveBmpImage fail %s",
                     bmp.name());
    return saved;
  }
  // bmp lives until render has returned, so the input file exists for the whole run.
  return render(bmp.name(), kind, fileName);
}

int KxOCRTesseract::ImageTextDirectOCR(KxImage image, uint32_t* direct) {
  if (!image || !direct) return KXBASE_ERR_INVALIDARG;
  rgb_view view(image);
  if (view.code() != KXBASE_ERR_OK) return view.code();
  uint64_t begin = 0;
  uint64_t end = 0;
  KxBase_GetTickCount(&begin);
  kx::tessdata::fit_threads_to_load();
  // Uses the instance that Init made with the direction languages, so finding a direction never
  // loads the text languages. Init must have succeeded before this call, which holds for managers
  // from KxImgProc_CreateOCRMgr.
  view.hand_to(*api_);
  int degrees = 0;
  float confidence = 0;
  const char* script = nullptr;
  float script_confidence = 0;
  // The angle comes back as 0, 90, 180 or 270, so dividing by 90 gives the 0 to 3 that
  // direction_of expects: 180 becomes 2 and is stored as 4.
  const bool found = api_->DetectOrientationScript(&degrees, &confidence, &script, &script_confidence);
  api_->Clear();
  KxBase_GetTickCount(&end);
  double seconds = 0;
  KxBase_GetIntervalSeconds(begin, end, &seconds);
  KxBase_WriteInfo(KXBASE_INFOTYPE_DEBUG, "KxOCRTesseract::ImageTextDirectOCR seconds:%fs", seconds);
  // A page without text to judge by has no direction: the caller's value stays.
  if (found)
    if (const uint32_t direction = kx::ocr::direction_of(degrees / 90)) *direct = direction;
  return KXBASE_ERR_OK;
}

int KxOCRTesseract::AddToImageList(KxImage image) {
  if (!image) return KXBASE_ERR_INVALIDARG;
  // The first page opens a TIFF file and later pages are added to it. A set tiff_writer_ is what
  // marks a list as begun, and tiff_name_ is then the file's name.
  if (!tiff_writer_) {
    char name[4096];
    const int named = KxBase_GetTmpFileName("tif", name, sizeof name);
    if (named != KXBASE_ERR_OK) return named;
    const int opened = KxImgFmt_OpenTiffWriter(name, &tiff_writer_);
    if (opened != KXBASE_ERR_OK) {
      KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRTesseract::AddToImageList: KxImgFmt_OpenTiffWriter fail %s",
                       name);
      tiff_writer_ = nullptr;
      KxBase_DeleteFile(name);
      return opened;
    }
    tiff_name_ = name;
  }
  // A failed save returns its code but leaves the writer open, so the list remains until it is
  // cleared or rendered.
  return KxImgFmt_SaveImageToTiffWriter(tiff_writer_, image, nullptr);
}

int KxOCRTesseract::ClearImageList() {
  if (tiff_writer_) {
    // The writer is closed before its file is deleted. With no writer open there is no file
    // either, and the call simply succeeds.
    KxImgFmt_CloseTiffWriter(tiff_writer_);
    tiff_writer_ = nullptr;
    KxBase_DeleteFile(tiff_name_.c_str());
    tiff_name_.clear();
  }
  return KXBASE_ERR_OK;
}

int KxOCRTesseract::ImageListOCRToFile(uint32_t outType, const char* fileName, KxOCRProgressFunc /*progress*/,
                                       void* /*context*/) {
  if (!tiff_writer_) return KXBASE_ERR_FAIL;
  if (!fileName || outType > KXIMGPROC_OCRFILE_OFD) return KXBASE_ERR_INVALIDARG;
  const uint32_t kind = outType == KXIMGPROC_OCRFILE_BYNAME ? kx::ocr::file_type_of(fileName) : outType;
  // Unlike the single-image call, a kind other than text or PDF is refused here with INVALIDARG,
  // while the writer is still open, so the list is kept for another try.
  if (kind != KXIMGPROC_OCRFILE_TXT && kind != KXIMGPROC_OCRFILE_PDF) return KXBASE_ERR_INVALIDARG;
  // The TIFF must be complete on disk before Tesseract reads it. From here the list is used up
  // whatever the outcome: the file is deleted, and another call without new pages answers
  // KXBASE_ERR_FAIL.
  const int closed = KxImgFmt_CloseTiffWriter(tiff_writer_);
  tiff_writer_ = nullptr;
  const int result = closed == KXBASE_ERR_OK ? render(tiff_name_.c_str(), kind, fileName) : closed;
  KxBase_DeleteFile(tiff_name_.c_str());
  tiff_name_.clear();
  return result;
}
