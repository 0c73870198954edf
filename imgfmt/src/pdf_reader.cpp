// PDF documents read through MuPDF, loaded from this library's folder for
// each reader: the probe, the page reader and the one-call load.
#include "conventions.h"
#include "mupdf_frame.h"

#include <cmath>
#include <cstring>
#include <memory>

struct KxPdfReader_ {
  KxDll library = nullptr;
  fz_context* context = nullptr;
  fz_document* document = nullptr;
};

using namespace kximgfmt;

namespace {

constexpr char kMuPdfLibrary[] = "libmupdf.so";
constexpr size_t kStoreLimit = size_t(256) << 20;
constexpr float kLoadScale = 200.0f / 72.0f;

// The file exists, opens and begins with "%PDF".
int CheckSignature(const char* fileName) {
  FilePtr file;
  const int rc = OpenInput(fileName, &file);
  if (rc != KXBASE_ERR_OK) return rc;
  char magic[4];
  if (std::fread(magic, 1, sizeof magic, file.get()) != sizeof magic || std::memcmp(magic, "%PDF", 4) != 0)
    return KXBASE_ERR_FILEERROR;
  return KXBASE_ERR_OK;
}

void DropContext(KxDll dll, fz_context* ctx) {
  if (const auto drop = KX_ENTRY(dll, fz_drop_context)) drop(ctx);
}

int Open(KxPdfReader_* r, const char* fileName) {
  if (r->document != nullptr) return KXBASE_ERR_FAIL;
  if (fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  int rc = CheckSignature(fileName);
  if (rc != KXBASE_ERR_OK) return rc;
  KxDll dll = nullptr;
  if ((rc = LoadSiblingLibrary(kMuPdfLibrary, &dll)) != KXBASE_ERR_OK) return rc;
  std::unique_ptr<KxDll_, DllCloser> library(dll);
  const auto newContext = KX_ENTRY(dll, fz_new_context_imp);
  // The version of the headers we built against: MuPDF refuses another.
  fz_context* ctx = newContext != nullptr ? newContext(nullptr, nullptr, kStoreLimit, FZ_VERSION) : nullptr;
  if (ctx == nullptr) return KXIMGFMT_ERR_FAIL;
  fz_document* doc = nullptr;
  fz_stream* stream = nullptr;
  const bool ok = MuPdfTry(dll, ctx, [&] {
    const auto registerHandlers = KX_ENTRY(dll, fz_register_document_handlers);
    const auto openFile = KX_ENTRY(dll, fz_open_file);
    const auto openDocument = KX_ENTRY(dll, fz_open_document_with_stream);
    if (registerHandlers == nullptr || openFile == nullptr || openDocument == nullptr) return;
    registerHandlers(ctx);
    // The file begins with "%PDF": it is opened as PDF whatever its name
    // (MuPDF would go by the extension). Narrow names are UTF-8 already.
    stream = openFile(ctx, fileName);
    doc = openDocument(ctx, "application/pdf", stream);
  });
  // The document holds the stream as long as it needs it.
  if (stream != nullptr)
    if (const auto dropStream = KX_ENTRY(dll, fz_drop_stream)) dropStream(ctx, stream);
  if (!ok || doc == nullptr) {
    DropContext(dll, ctx);
    return KXIMGFMT_ERR_FAIL;
  }
  r->library = library.release();
  r->context = ctx;
  r->document = doc;
  return KXBASE_ERR_OK;
}

int Close(KxPdfReader_* r) {
  if (r->document == nullptr) return KXBASE_ERR_FAIL;
  if (const auto drop = KX_ENTRY(r->library, fz_drop_document)) drop(r->context, r->document);
  r->document = nullptr;
  DropContext(r->library, r->context);
  r->context = nullptr;
  KxBase_DestroyDll(r->library);
  r->library = nullptr;
  return KXBASE_ERR_OK;
}

// Deeper page trees than this are taken as damaged.
constexpr int kMaxTreeDepth = 64;

struct TreeWalk {
  decltype(&pdf_dict_get) dictGet;
  decltype(&pdf_is_array) isArray;
  decltype(&pdf_array_len) arrayLen;
  decltype(&pdf_array_get) arrayGet;
  decltype(&pdf_cycle) cycle;
  fz_context* ctx;
  int limit;  // counting stops here
};

// The page objects under a node of the tree: nodes with kids are counted
// through their kids, a node met again on its own path counts nothing.
int CountUnder(const TreeWalk& w, pdf_obj* node, pdf_cycle_list* up, int depth) {
  pdf_cycle_list here;
  if (node == nullptr || depth > kMaxTreeDepth || w.cycle(w.ctx, &here, up, node)) return 0;
  pdf_obj* kids = w.dictGet(w.ctx, node, PDF_NAME(Kids));
  if (!w.isArray(w.ctx, kids)) return 1;
  int count = 0;
  const int n = w.arrayLen(w.ctx, kids);
  for (int i = 0; i < n && count < w.limit; ++i) count += CountUnder(w, w.arrayGet(w.ctx, kids, i), &here, depth + 1);
  return count;
}

// The pages of the document's page tree, up to limit; -1 when the entry
// points are missing. Runs inside a MuPDF frame.
int CountPageTree(KxDll dll, fz_context* ctx, fz_document* document, int limit) {
  const auto asPdf = KX_ENTRY(dll, pdf_specifics);
  const auto trailer = KX_ENTRY(dll, pdf_trailer);
  const TreeWalk w{KX_ENTRY(dll, pdf_dict_get), KX_ENTRY(dll, pdf_is_array), KX_ENTRY(dll, pdf_array_len),
                   KX_ENTRY(dll, pdf_array_get), KX_ENTRY(dll, pdf_cycle), ctx, limit};
  if (asPdf == nullptr || trailer == nullptr || w.dictGet == nullptr || w.isArray == nullptr ||
      w.arrayLen == nullptr || w.arrayGet == nullptr || w.cycle == nullptr)
    return -1;
  pdf_document* pdf = asPdf(ctx, document);
  if (pdf == nullptr) return -1;
  pdf_obj* root = w.dictGet(ctx, trailer(ctx, pdf), PDF_NAME(Root));
  return CountUnder(w, w.dictGet(ctx, root, PDF_NAME(Pages)), nullptr, 0);
}

int PageInfo(KxPdfReader_* r, uint32_t index, KxPdfPageInfo* info) {
  if (r->document == nullptr) return KXBASE_ERR_FAIL;
  if (info == nullptr) return KXBASE_ERR_INVALIDARG;
  KxDll dll = r->library;
  fz_context* ctx = r->context;
  fz_page* page = nullptr;
  bool measured = false;
  fz_rect bounds{};
  MuPdfTry(dll, ctx, [&] {
    const auto loadPage = KX_ENTRY(dll, fz_load_page);
    const auto asPdfPage = KX_ENTRY(dll, pdf_page_from_fz_page);
    const auto boundPage = KX_ENTRY(dll, pdf_bound_page);
    if (loadPage == nullptr || asPdfPage == nullptr || boundPage == nullptr) return;
    page = loadPage(ctx, r->document, int(index));
    pdf_page* pdfPage = asPdfPage(ctx, page);
    if (pdfPage == nullptr) return;
    bounds = boundPage(ctx, pdfPage);
    measured = true;
  });
  if (page != nullptr)
    if (const auto drop = KX_ENTRY(dll, fz_drop_page)) drop(ctx, page);
  if (!measured) return KXIMGFMT_ERR_FAIL;
  // Whole points, rounded up; a box that MuPDF could not normalise gives 0.
  const auto points = [](float v) {
    const double up = std::ceil(double(v));
    return up > 0.0 ? (up < 4294967295.0 ? uint32_t(up) : UINT32_MAX) : 0u;
  };
  info->width = points(bounds.x1);
  info->height = points(bounds.y1);
  info->bpp = 24;
  return KXBASE_ERR_OK;
}

int Render(KxPdfReader_* r, uint32_t index, float xScale, float yScale, uint32_t imgType, uint32_t imgOrigin,
           KxImage* image) {
  if (r->document == nullptr) return KXBASE_ERR_FAIL;
  if (imgOrigin > KXBASE_IMGORIGIN_BOTTOM || image == nullptr) return KXBASE_ERR_INVALIDARG;
  KxDll dll = r->library;
  fz_context* ctx = r->context;
  fz_pixmap* pixmap = nullptr;
  bool rendered = false;
  KxImageInfo pixels{0, 0, KXBASE_IMGTYPE_RGB, 0, KXBASE_IMGORIGIN_TOP};
  uint8_t* samples = nullptr;
  fz_page* page = nullptr;
  MuPdfTry(dll, ctx, [&] {
    const auto scale = KX_ENTRY(dll, fz_scale);
    const auto deviceRgb = KX_ENTRY(dll, fz_device_rgb);
    const auto loadPage = KX_ENTRY(dll, fz_load_page);
    const auto boundPage = KX_ENTRY(dll, fz_bound_page);
    const auto transform = KX_ENTRY(dll, fz_transform_rect);
    const auto roundRect = KX_ENTRY(dll, fz_round_rect);
    const auto newPixmap = KX_ENTRY(dll, fz_new_pixmap_from_page);
    const auto width = KX_ENTRY(dll, fz_pixmap_width);
    const auto height = KX_ENTRY(dll, fz_pixmap_height);
    const auto data = KX_ENTRY(dll, fz_pixmap_samples);
    const auto stride = KX_ENTRY(dll, fz_pixmap_stride);
    const auto needsPassword = KX_ENTRY(dll, fz_needs_password);
    if (scale == nullptr || deviceRgb == nullptr || loadPage == nullptr || boundPage == nullptr ||
        transform == nullptr || roundRect == nullptr || newPixmap == nullptr || width == nullptr ||
        height == nullptr || data == nullptr || stride == nullptr || needsPassword == nullptr)
      return;
    // A document locked by a password MuPDF was not given would render its
    // undecrypted streams as a blank page: that is no rendering.
    if (needsPassword(ctx, r->document)) return;
    const fz_matrix matrix = scale(xScale, yScale);
    page = loadPage(ctx, r->document, int(index));
    // The render size follows from the page box and the scales: a page of a
    // few bytes may claim one that no memory holds. It is measured before
    // MuPDF allocates the pixmap.
    const fz_irect box = roundRect(transform(boundPage(ctx, page), matrix));
    const int64_t boxWidth = int64_t(box.x1) - box.x0, boxHeight = int64_t(box.y1) - box.y0;
    if (boxWidth <= 0 || boxHeight <= 0 || uint64_t(boxWidth) * uint64_t(boxHeight) > kMaxDecodedPixels) return;
    pixmap = newPixmap(ctx, page, matrix, deviceRgb(ctx), 0);
    const int w = width(ctx, pixmap), h = height(ctx, pixmap), step = stride(ctx, pixmap);
    if (w <= 0 || h <= 0 || step <= 0) return;
    pixels.width = uint32_t(w);
    pixels.height = uint32_t(h);
    pixels.widthStep = uint32_t(step);
    samples = data(ctx, pixmap);
    rendered = samples != nullptr;
  });
  int rc = KXIMGFMT_ERR_FAIL;
  if (rendered) {
    // The pixmap is wrapped, not copied; the clone is the caller's image.
    KxImage wrapper = nullptr;
    if (KxBase_CreateImageWithData(samples, &pixels, &wrapper) == KXBASE_ERR_OK) {
      const float xDpi = xScale * 72.0f + 0.5f, yDpi = yScale * 72.0f + 0.5f;
      const auto dpi = [](float v) { return v >= 1.0f ? (v < 4e9f ? uint32_t(v) : UINT32_MAX) : 0u; };
      KxBase_SetImageDpi(wrapper, dpi(xDpi), dpi(yDpi));
      rc = KxBase_CloneImage(wrapper, TypeOrNatural(imgType, KXBASE_IMGTYPE_RGB), OriginOrTop(imgOrigin), image);
      KxBase_DestroyImage(wrapper);
    }
  }
  if (pixmap != nullptr)
    if (const auto drop = KX_ENTRY(dll, fz_drop_pixmap)) drop(ctx, pixmap);
  if (page != nullptr)
    if (const auto drop = KX_ENTRY(dll, fz_drop_page)) drop(ctx, page);
  return rc;
}

}  // namespace

extern "C" KXIMGFMT_API int KxImgFmt_OpenPdfReader(const char* fileName, KxPdfReader* reader) {
  if (reader == nullptr) return KXBASE_ERR_INVALIDARG;
  auto r = std::make_unique<KxPdfReader_>();
  const int rc = Open(r.get(), fileName);
  if (rc == KXBASE_ERR_OK) *reader = r.release();
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_ClosePdfReader(KxPdfReader reader) {
  if (reader == nullptr) return KXBASE_ERR_INVALIDARG;
  const int rc = Close(reader);
  if (rc == KXBASE_ERR_OK) delete reader;
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_GetPdfPageCount(KxPdfReader reader, uint32_t* count) {
  if (reader == nullptr) return KXBASE_ERR_INVALIDARG;
  if (reader->document == nullptr) return KXBASE_ERR_FAIL;
  if (count == nullptr) return KXBASE_ERR_INVALIDARG;
  KxDll dll = reader->library;
  fz_context* ctx = reader->context;
  int pages = -1;
  MuPdfTry(dll, ctx, [&] {
    const auto countPages = KX_ENTRY(dll, fz_count_pages);
    if (countPages == nullptr) return;
    const int claimed = countPages(ctx, reader->document);
    // The count is the file's word: a one-page file may claim two billion
    // pages. The pages that are there are counted, and no more than claimed.
    const int found = CountPageTree(dll, ctx, reader->document, claimed);
    if (found >= 0) pages = found < claimed ? found : claimed;
  });
  if (pages < 0) return KXIMGFMT_ERR_FAIL;
  *count = uint32_t(pages);
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_GetPdfPageInfo(KxPdfReader reader, uint32_t index, KxPdfPageInfo* info) {
  if (reader == nullptr) return KXBASE_ERR_INVALIDARG;
  return PageInfo(reader, index, info);
}

extern "C" KXIMGFMT_API int KxImgFmt_LoadImageFromPdfReader(KxPdfReader reader, uint32_t index, float xScale,
                                                            float yScale, uint32_t imgType, uint32_t imgOrigin,
                                                            KxImage* image) {
  if (reader == nullptr) return KXBASE_ERR_INVALIDARG;
  return Render(reader, index, xScale, yScale, imgType, imgOrigin, image);
}

extern "C" KXIMGFMT_API int KxImgFmt_LoadPdfImage(const char* fileName, KxPdfPageInfo* info, uint32_t imgType,
                                                  uint32_t imgOrigin, KxImage* image) {
  KxPdfReader_ reader;
  int rc = Open(&reader, fileName);
  if (rc != KXBASE_ERR_OK) return rc;
  if (info != nullptr) rc = PageInfo(&reader, 0, info);
  if (rc == KXBASE_ERR_OK && image != nullptr) rc = Render(&reader, 0, kLoadScale, kLoadScale, imgType, imgOrigin, image);
  Close(&reader);
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_CheckPdfFile(const char* fileName, int* isPdf) {
  if (fileName == nullptr || isPdf == nullptr) return KXBASE_ERR_INVALIDARG;
  KxPdfReader_ reader;
  const int rc = Open(&reader, fileName);
  if (rc != KXBASE_ERR_OK) return rc;
  *isPdf = 1;
  Close(&reader);
  return KXBASE_ERR_OK;
}
