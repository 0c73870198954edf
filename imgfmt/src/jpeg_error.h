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
};

// Installs the manager; the caller sets the jump point with setjmp(mgr->jump).
jpeg_error_mgr* InstallJpegErrorMgr(JpegErrorMgr* mgr);

}  // namespace kximgfmt
