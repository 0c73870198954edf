// The PDF library's exception frame, assembled from its exported functions
// because the library is loaded at run time.
#pragma once

#include "sibling_library.h"

#include <pdflib.h>

#include <csetjmp>

namespace kximgfmt {

// Runs body inside the frame: false when the library raised an exception or
// the frame's entry points are missing. An exception leaves body by a long
// jump, so body holds no object with a destructor.
template <typename Body>
bool PdfLibTry(KxDll dll, PDF* p, Body body) {
  const auto jbuf = KX_ENTRY(dll, pdf_jbuf);
  const auto caught = KX_ENTRY(dll, pdf_catch);
  if (jbuf == nullptr || caught == nullptr) return false;
  pdf_jmpbuf* const frame = jbuf(p);
  if (frame == nullptr) return false;
  if (setjmp(frame->jbuf) == 0) body();
  return caught(p) == 0;
}

}  // namespace kximgfmt
