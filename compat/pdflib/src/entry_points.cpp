// The exported entry points: each runs its operation, then answers or
// raises. Raising is a long jump, so it happens only here, once every object
// of the operation is gone.
#include "pdf_object.h"

#include <csetjmp>
#include <exception>
#include <new>

using pdflib::Fault;

namespace {

// Runs the operation unless the object has failed; memory running short
// inside it raises and, as the file may be half written, fails the object.
template <typename Operation>
Fault Run(PDF* p, Operation operation) {
  if (p->failed) return Fault::kRaise;
  try {
    return operation();
  } catch (const std::exception&) {
    p->failed = true;
    return Fault::kRaise;
  }
}

// Jumps to the armed frame; with none armed, the object fails.
void Raise(PDF* p) {
  if (p->armed) {
    p->armed = false;
    p->raised = true;
    std::longjmp(p->frame.jbuf, 1);
  }
  p->failed = true;
}

int Answer(PDF* p, Fault fault, int value) {
  if (fault == Fault::kNone) return value;
  if (fault == Fault::kRaise || !p->returnErrors) Raise(p);
  return -1;
}

}  // namespace

extern "C" {

PDFLIB_API PDF* PDF_new(void) { return new (std::nothrow) PDF_s; }

PDFLIB_API void PDF_delete(PDF* p) { delete p; }

PDFLIB_API void PDF_set_parameter(PDF* p, const char* key, const char* value) {
  if (p == nullptr) return;
  const Fault f = Run(p, [&] { return pdflib::SetParameter(p, key, value); });
  Answer(p, f, 0);
}

PDFLIB_API int PDF_begin_document(PDF* p, const char* filename, int len, const char* optlist) {
  if (p == nullptr) return -1;
  const Fault f = Run(p, [&] { return pdflib::BeginDocument(p, filename, len, optlist); });
  return Answer(p, f, 1);
}

PDFLIB_API void PDF_end_document(PDF* p, const char* optlist) {
  if (p == nullptr) return;
  const Fault f = Run(p, [&] { return pdflib::EndDocument(p, optlist); });
  Answer(p, f, 0);
}

PDFLIB_API void PDF_create_pvf(PDF* p, const char* filename, int len, const void* data, size_t size,
                               const char* optlist) {
  if (p == nullptr) return;
  const Fault f = Run(p, [&] { return pdflib::CreateVirtualFile(p, filename, len, data, size, optlist); });
  Answer(p, f, 0);
}

PDFLIB_API int PDF_delete_pvf(PDF* p, const char* filename, int len) {
  if (p == nullptr) return -1;
  int answer = -1;
  const Fault f = Run(p, [&] {
    answer = pdflib::DeleteVirtualFile(p, filename, len);
    return Fault::kNone;
  });
  return Answer(p, f, answer);
}

PDFLIB_API int PDF_load_image(PDF* p, const char* imagetype, const char* filename, int len, const char* optlist) {
  if (p == nullptr) return -1;
  int handle = -1;
  const Fault f = Run(p, [&] { return pdflib::LoadImage(p, imagetype, filename, len, optlist, &handle); });
  return Answer(p, f, handle);
}

PDFLIB_API void PDF_close_image(PDF* p, int image) {
  if (p == nullptr) return;
  const Fault f = Run(p, [&] { return pdflib::CloseImage(p, image); });
  Answer(p, f, 0);
}

PDFLIB_API void PDF_begin_page_ext(PDF* p, double width, double height, const char* optlist) {
  if (p == nullptr) return;
  const Fault f = Run(p, [&] { return pdflib::BeginPage(p, width, height, optlist); });
  Answer(p, f, 0);
}

PDFLIB_API void PDF_end_page_ext(PDF* p, const char* optlist) {
  if (p == nullptr) return;
  const Fault f = Run(p, [&] { return pdflib::EndPage(p, optlist); });
  Answer(p, f, 0);
}

PDFLIB_API void PDF_fit_image(PDF* p, int image, double x, double y, const char* optlist) {
  if (p == nullptr) return;
  const Fault f = Run(p, [&] { return pdflib::FitImage(p, image, x, y, optlist); });
  Answer(p, f, 0);
}

PDFLIB_API pdf_jmpbuf* pdf_jbuf(PDF* p) {
  if (p == nullptr) return nullptr;
  p->armed = true;
  p->raised = false;
  return &p->frame;
}

PDFLIB_API int pdf_catch(PDF* p) {
  if (p == nullptr) return 0;
  p->armed = false;
  const bool raised = p->raised;
  p->raised = false;
  return raised ? 1 : 0;
}

}  // extern "C"
