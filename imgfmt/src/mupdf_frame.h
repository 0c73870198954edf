// MuPDF's error frame, assembled from the exported functions of the library
// loaded at run time (the fz_try macros need a linked MuPDF).
#pragma once

#include "sibling_library.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace kximgfmt {

// Runs body inside MuPDF's error frame: false when MuPDF raised an error or
// the frame's entry points are missing. An error leaves body by a long jump,
// so body holds no object with a destructor; what it hands out goes through
// variables of the caller.
template <typename Body>
bool MuPdfTry(KxDll dll, fz_context* ctx, Body body) {
  const auto push = KX_ENTRY(dll, fz_push_try);
  const auto doTry = KX_ENTRY(dll, fz_do_try);
  const auto doCatch = KX_ENTRY(dll, fz_do_catch);
  if (push == nullptr || doTry == nullptr || doCatch == nullptr) return false;
  if (!fz_setjmp(*push(ctx)))
    if (doTry(ctx)) body();
  return !doCatch(ctx);
}

}  // namespace kximgfmt
