// What each entry point does to the handle's state; errors come back as a
// Fault for the entry point to answer or raise.
#include "pdf_object.h"

#include "file_name.h"
#include "number_text.h"

#include <cmath>
#include <sstream>

namespace pdflib {

namespace {

// The largest page of PDF 1.4, in default units.
constexpr double kMaxPageSide = 14400.0;

// Splits at white space; a null list counts as empty, so callers need no check of their own.
std::vector<std::string> Tokens(const char* options) {
  std::vector<std::string> tokens;
  std::istringstream in(options != nullptr ? options : "");
  std::string t;
  while (in >> t) tokens.push_back(t);
  return tokens;
}

bool NoOptions(const char* options) { return Tokens(options).empty(); }

bool Is(const char* text, const char* expected) { return text != nullptr && std::string(text) == expected; }

// A handle is an index into the images; null when it is out of range or already closed.
LoadedImage* OpenImage(PDF* p, int handle) {
  if (handle < 0 || size_t(handle) >= p->images.size() || !p->images[size_t(handle)].open) return nullptr;
  return &p->images[size_t(handle)];
}

// A write that failed leaves a file that cannot be finished.
Fault AfterWrite(PDF* p) {
  if (!p->file->Failed()) return Fault::kNone;
  // Once this is set, the entry points raise on every later call without running its operation.
  p->failed = true;
  return Fault::kRaise;
}

}  // namespace

Fault SetParameter(PDF* p, const char* key, const char* value) {
  if (value == nullptr) return Fault::kRaise;
  // Accepted only before a document begins; the value is checked but not stored.
  if (Is(key, "compatibility")) return p->scope == Scope::kObject && Is(value, "1.4") ? Fault::kNone : Fault::kRaise;
  if (Is(key, "hypertextencoding")) return Is(value, "host") ? Fault::kNone : Fault::kRaise;
  if (Is(key, "errorpolicy")) {
    if (!Is(value, "return") && !Is(value, "exception")) return Fault::kRaise;
    // The policy affects only kRefused; kRaise raises under either setting.
    p->returnErrors = Is(value, "return");
    return Fault::kNone;
  }
  return Fault::kRaise;
}

Fault BeginDocument(PDF* p, const char* name, int len, const char* options) {
  if (p->scope != Scope::kObject || !NoOptions(options)) return Fault::kRaise;
  std::string utf8;
  if (!NameToUtf8(name, len, &utf8)) return Fault::kRefused;
  // The object takes the file over only after it is created, so a refused name leaves the scope
  // unchanged and another begin can follow.
  auto file = std::make_unique<PdfFile>();
  if (!file->Create(utf8)) return Fault::kRefused;
  p->file = std::move(file);
  p->scope = Scope::kDocument;
  return AfterWrite(p);
}

Fault EndDocument(PDF* p, const char* options) {
  if (p->scope != Scope::kDocument || !NoOptions(options)) return Fault::kRaise;
  // The state is reset whether or not the file was written. Clearing the images makes handles
  // start again at 0 in the next document; virtual files stay.
  const bool written = p->file->Finish();
  p->file.reset();
  p->images.clear();
  p->scope = Scope::kObject;
  return written ? Fault::kNone : Fault::kRaise;
}

Fault CreateVirtualFile(PDF* p, const char* name, int len, const void* data, size_t size, const char* options) {
  std::string utf8;
  if (!NameToUtf8(name, len, &utf8) || data == nullptr || size == 0 || !NoOptions(options)) return Fault::kRaise;
  // Names are compared after conversion, so the same name given once as UTF-8 and once as UTF-16
  // counts as a duplicate.
  for (const VirtualFile& v : p->virtualFiles)
    if (v.name == utf8) return Fault::kRaise;
  p->virtualFiles.push_back({utf8, static_cast<const uint8_t*>(data), size});
  return Fault::kNone;
}

int DeleteVirtualFile(PDF* p, const char* name, int len) {
  std::string utf8;
  if (!NameToUtf8(name, len, &utf8)) return -1;
  for (auto it = p->virtualFiles.begin(); it != p->virtualFiles.end(); ++it) {
    if (it->name == utf8) {
      p->virtualFiles.erase(it);
      return 1;
    }
  }
  return -1;
}

Fault LoadImage(PDF* p, const char* type, const char* name, int len, const char* options, int* handle) {
  const std::vector<std::string> tokens = Tokens(options);
  const bool firstPage = tokens.empty() || (tokens.size() == 2 && tokens[0] == "page" && tokens[1] == "1");
  // Loading is allowed inside a page too: the page's content stays in memory until EndPage, so the
  // image object cannot land in the middle of a page object.
  if (p->scope == Scope::kObject || !Is(type, "auto") || !firstPage) return Fault::kRaise;
  std::string utf8;
  if (!NameToUtf8(name, len, &utf8)) return Fault::kRefused;
  const VirtualFile* source = nullptr;
  for (const VirtualFile& v : p->virtualFiles)
    if (v.name == utf8) source = &v;
  JpegHeader header;
  if (source == nullptr || !ReadJpegHeader(source->data, source->size, &header)) return Fault::kRefused;
  // Pixels to points: 2480 pixels at 300 dpi give 2480 x 72 / 300 = 595.2.
  const double width = header.width * 72.0 / header.xDpi, height = header.height * 72.0 / header.yDpi;
  if (width > kMaxPageSide || height > kMaxPageSide) return Fault::kRefused;
  // The bytes go to the file here, and later calls use only the object number and size, so the
  // virtual file may be deleted once this returns.
  const uint32_t object = p->file->AddJpeg(header, source->data, source->size);
  const Fault written = AfterWrite(p);
  if (written != Fault::kNone) return written;
  p->images.push_back({object, width, height, true});
  *handle = int(p->images.size() - 1);
  return Fault::kNone;
}

Fault CloseImage(PDF* p, int handle) {
  LoadedImage* image = OpenImage(p, handle);
  if (image == nullptr) return Fault::kRaise;
  // The slot stays, so other handles keep their index and this one is not reused within the
  // document. Pages that already drew the image still refer to its object.
  image->open = false;
  return Fault::kNone;
}

Fault BeginPage(PDF* p, double width, double height, const char* options) {
  // The negated comparisons also turn away NaN. Zero passes, since FitImage may set the size
  // later; EndPage makes the final check.
  if (p->scope != Scope::kDocument || !NoOptions(options) || !(width >= 0) || !(height >= 0)) return Fault::kRaise;
  p->scope = Scope::kPage;
  p->pageWidth = width;
  p->pageHeight = height;
  p->pageContent.clear();
  p->pageImages.clear();
  return Fault::kNone;
}

Fault FitImage(PDF* p, int handle, double x, double y, const char* options) {
  const std::vector<std::string> tokens = Tokens(options);
  const bool adjust = tokens.size() == 1 && tokens[0] == "adjustpage";
  const LoadedImage* image = OpenImage(p, handle);
  if (p->scope != Scope::kPage || image == nullptr || !(tokens.empty() || adjust) || !std::isfinite(x) ||
      !std::isfinite(y))
    return Fault::kRaise;
  // The matrix stretches the unit square an image occupies to its size and moves it to x, y. Image
  // 0 of 595.2 by 841.68 at the origin gives "q 595.2 0 0 841.68 0 0 cm /Im0 Do Q"; q and Q keep
  // the matrix from affecting the next image.
  p->pageContent += "q " + PdfNumber(image->width) + " 0 0 " + PdfNumber(image->height) + " " + PdfNumber(x) + " " +
                    PdfNumber(y) + " cm /Im" + PdfInteger(uint64_t(handle)) + " Do Q\n";
  bool listed = false;
  // An image drawn twice on a page is listed once, as its name must be a unique key in the
  // resource dictionary.
  for (const PageImage& used : p->pageImages) listed = listed || used.handle == handle;
  if (!listed) p->pageImages.push_back({handle, image->object});
  if (adjust) {
    // With several adjusting calls on one page, the last one decides the size.
    p->pageWidth = x + image->width;
    p->pageHeight = y + image->height;
  }
  return Fault::kNone;
}

Fault EndPage(PDF* p, const char* options) {
  if (p->scope != Scope::kPage || !NoOptions(options)) return Fault::kRaise;
  // A page begun as 0 by 0 and never adjusted raises here. The scope is still kPage then, so an
  // adjusting FitImage can follow before the page is ended again.
  if (!(p->pageWidth > 0 && p->pageWidth <= kMaxPageSide && p->pageHeight > 0 && p->pageHeight <= kMaxPageSide))
    return Fault::kRaise;
  p->file->AddPage(p->pageWidth, p->pageHeight, p->pageContent, p->pageImages);
  p->scope = Scope::kDocument;
  return AfterWrite(p);
}

}  // namespace pdflib
