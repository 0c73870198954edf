// libjpeg error exit: message to standard error, then a jump with 0x2001.
#include "jpeg_error.h"

#include "KxImgFmt.h"

namespace kximgfmt {
namespace {

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  auto* mgr = reinterpret_cast<JpegErrorMgr*>(cinfo->err);
  longjmp(mgr->jump, KXIMGFMT_ERR_FAIL);
}

}  // namespace

jpeg_error_mgr* InstallJpegErrorMgr(JpegErrorMgr* mgr) {
  jpeg_std_error(&mgr->std);
  mgr->std.error_exit = ErrorExit;
  return &mgr->std;
}

}  // namespace kximgfmt
