// The error manager of one libjpeg call: the library's message goes to
// standard error, then control jumps back to the call's clean-up point.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace kximgfmt {

struct JpegErrorMgr {
  jpeg_error_mgr std;
  jmp_buf jump;
  // Set when the compressed data ended before the picture did.
  bool endedEarly = false;
  void (*standardEmit)(j_common_ptr, int) = nullptr;
};

// Installs the manager; the caller sets the jump point with setjmp(mgr->jump).
jpeg_error_mgr* InstallJpegErrorMgr(JpegErrorMgr* mgr);

}  // namespace kximgfmt
