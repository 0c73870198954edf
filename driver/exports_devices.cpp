// The exports that reach the device list and the scanner objects. Handles
// are checked against the live ones: null or closed handles are refused.
#include "engine/kx_scanner_object.h"
#include "kx_scanner.h"
#include "live_handles.h"
#include "scanner_manager.h"

namespace {
// Each export below calls this first, before it checks its handle, even where the returned manager
// is not used.
scanner_manager* manager() { return scanner_manager::instance(); }
}  // namespace

extern "C" int kx_scanner_enum(scanner_info* info, int* count) {
  return manager()->enum_devices(info, count);
}

// There is no live handle to check yet; the manager fills in *handle and its status is returned as
// it is.
extern "C" int kx_scanner_open(kx_scanner** handle, const char* name) {
  return manager()->open(handle, name);
}

// Unlike its neighbours, this passes the handle on without a check here, so the answer for a null
// or closed one comes from the manager's close.
extern "C" int kx_scanner_close(kx_scanner* handle, bool flag) {
  return manager()->close(handle, flag);
}

extern "C" int kx_scanner_get_status(kx_scanner* handle) {
  scanner_manager* m = manager();
  // The check comes before any use of the handle, since a closed one may point to an object that
  // is gone.
  if (!is_live_handle(handle)) return SCANNER_ERR_INVALID_PARAMETER;
  return m->get_status(handle);
}

extern "C" int kx_scanner_start(kx_scanner* handle) {
  manager();
  if (!is_live_handle(handle)) return SCANNER_ERR_INVALID_PARAMETER;
  return handle->start(0, nullptr, nullptr);
}

extern "C" int kx_scanner_stop(kx_scanner* handle) {
  manager();
  if (!is_live_handle(handle)) return SCANNER_ERR_INVALID_PARAMETER;
  return handle->stop();
}

extern "C" int kx_scanner_get_img_info(kx_scanner* handle, SANE_Parameters* info) {
  manager();
  if (!is_live_handle(handle)) return SCANNER_ERR_INVALID_PARAMETER;
  return handle->get_image_info(info);
}

// len works both ways: its value goes into read_image_data, and what that leaves in size is stored
// back whatever the status, so *len can change on a failure too. Only a refused call leaves it
// untouched.
extern "C" int kx_scanner_read_img_data(kx_scanner* handle, void* buffer, int* len) {
  manager();
  // len is tested first because it is read on the next line.
  if (!len || !is_live_handle(handle)) return SCANNER_ERR_INVALID_PARAMETER;
  unsigned size = static_cast<unsigned>(*len);
  const int status = handle->read_image_data(buffer, &size);
  *len = static_cast<int>(size);
  return status;
}

extern "C" int kx_scanner_reset(kx_scanner* handle) {
  manager();
  if (!is_live_handle(handle)) return SCANNER_ERR_INVALID_PARAMETER;
  return handle->reset();
}

// The parameter and control exports take a null handle for the driver's own
// names; any other handle must be live.
extern "C" int kx_scanner_get_parameter(kx_scanner* handle, const char* name, void* data, int* len,
                                        int* id) {
  scanner_manager* m = manager();
  // Null skips the check and reaches the manager as null; a handle that is not null but no longer
  // live is refused before the manager sees it.
  if (handle && !is_live_handle(handle)) return SCANNER_ERR_INVALID_PARAMETER;
  return m->get_parameter(handle, name, data, len, id);
}

extern "C" int kx_scanner_set_parameter(kx_scanner* handle, const char* name, void* data,
                                        int* len) {
  scanner_manager* m = manager();
  if (handle && !is_live_handle(handle)) return SCANNER_ERR_INVALID_PARAMETER;
  return m->set_parameter(handle, name, data, len);
}

// len is already unsigned here, so it goes straight through with no copy as in
// kx_scanner_read_img_data.
extern "C" int kx_scanner_control(kx_scanner* handle, unsigned code, void* data, unsigned* len) {
  scanner_manager* m = manager();
  if (handle && !is_live_handle(handle)) return SCANNER_ERR_INVALID_PARAMETER;
  return m->control(handle, code, data, len);
}
