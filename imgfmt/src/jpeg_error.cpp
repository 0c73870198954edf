// libjpeg errors: message to standard error, then a jump with 0x2001; data that ends early is noted.
#include "jpeg_error.h"

#include <jerror.h>

#include "KxImgFmt.h"

namespace kximgfmt {
namespace {

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  auto* mgr = reinterpret_cast<JpegErrorMgr*>(cinfo->err);
  longjmp(mgr->jump, KXIMGFMT_ERR_FAIL);
}

void EmitMessage(j_common_ptr cinfo, int level) {
  auto* mgr = reinterpret_cast<JpegErrorMgr*>(cinfo->err);
  if (mgr->std.msg_code == JWRN_JPEG_EOF) mgr->endedEarly = true;
  mgr->standardEmit(cinfo, level);
}

}  // namespace

jpeg_error_mgr* InstallJpegErrorMgr(JpegErrorMgr* mgr) {
  jpeg_std_error(&mgr->std);
  mgr->standardEmit = mgr->std.emit_message;
  mgr->std.error_exit = ErrorExit;
  mgr->std.emit_message = EmitMessage;
  mgr->endedEarly = false;
  return &mgr->std;
}

}  // namespace kximgfmt
