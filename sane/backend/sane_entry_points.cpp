// The exported SANE entry points of the "rysane" backend and its extensions.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "frontend_conventions.h"
#include "sane_ex.h"
#include "sane_log.h"
#include "sane_manager.h"

namespace {

sane_manager* manager() { return sane_manager::instance(); }

// The standard's empty device name: the first device the driver lists.
std::string first_device() {
  int count = 0;
  if (kx_scanner_enum(nullptr, &count) != SCANNER_ERR_INSUFFICIENT_MEMORY) return std::string();
  std::vector<scanner_info> devices(static_cast<size_t>(count) + 4);
  count = static_cast<int>(devices.size());
  if (kx_scanner_enum(devices.data(), &count) != SCANNER_ERR_OK || count <= 0) return std::string();
  return devices[0].name;
}

// Whether a text fits a descriptor's string list; true when it has none.
bool in_string_list(const SANE_Option_Descriptor* d, const char* text) {
  if (!d || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST ||
      !d->constraint.string_list)
    return true;
  for (const SANE_String_Const* item = d->constraint.string_list; *item; ++item)
    if (strncmp(*item, text, static_cast<size_t>(std::max(d->size, 0))) == 0) return true;
  return false;
}

}  // namespace

extern "C" {

SANE_Status sane_rysane_init(SANE_Int* version_code, SANE_Auth_Callback) {
  manager();
  if (version_code) *version_code = RYSANE_VERSION_CODE;
  // The driver's device manager lists what is plugged in meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return SANE_STATUS_GOOD;
}

SANE_Status sane_rysane_init_ex(SANE_Int* version_code, sane_event_callback callback, void* user) {
  // Stored first, so that a manager made now answers the driver's query for
  // asynchronous images with yes.
  callback_slot::store(callback, user);
  return sane_rysane_init(version_code, nullptr);
}

void sane_rysane_exit(void) { sane_manager::destroy(); }

SANE_Status sane_rysane_get_devices(const SANE_Device*** device_list, SANE_Bool) {
  return to_plain_sane_status(manager()->get_devices(device_list));
}

SANE_Status sane_rysane_open(SANE_String_Const devicename, SANE_Handle* handle) {
  sane_manager* m = manager();
  std::string name = devicename ? devicename : "";
  if (name.empty()) {
    name = first_device();
    if (name.empty()) {
      tell_fault("no scanner is connected");
      return SANE_STATUS_INVAL;
    }
  }
  const int status = m->open_device(name.c_str(), handle);
  if (is_fault(status)) tell_fault(status);
  return to_plain_sane_status(status, true);
}

void sane_rysane_close(SANE_Handle handle) { manager()->close_device(handle); }

const SANE_Option_Descriptor* sane_rysane_get_option_descriptor(SANE_Handle handle, SANE_Int option) {
  if (option < 0) return nullptr;
  return manager()->get_descriptor(handle, static_cast<uintptr_t>(option));
}

const SANE_Option_Descriptor* sane_rysane_get_option_descriptor_ex(SANE_Handle handle,
                                                                   uintptr_t option) {
  return manager()->get_descriptor(handle, option);
}

SANE_Status sane_rysane_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                       void* value, SANE_Int* info) {
  if (option < 0) return SANE_STATUS_INVAL;
  // A plain frontend gets only the listed texts (or the driver's own text of a
  // value listed by its standard name): the driver would take any other one as
  // its default and scan in another mode than asked.
  if (action == SANE_ACTION_SET_VALUE && value) {
    const SANE_Option_Descriptor* d = manager()->get_descriptor(handle, static_cast<uintptr_t>(option));
    const char* text = static_cast<const char*>(value);
    if (!in_string_list(d, text) && !in_string_list(d, to_standard_value(text).c_str())) return SANE_STATUS_INVAL;
  }
  return to_plain_sane_status(
      manager()->control_option(handle, static_cast<uintptr_t>(option), action, value, info));
}

SANE_Status sane_rysane_control_option_ex(SANE_Handle handle, uintptr_t option, SANE_Action action,
                                          void* value, SANE_Int* info) {
  return static_cast<SANE_Status>(manager()->control_option(handle, option, action, value, info));
}

SANE_Status sane_rysane_get_parameters(SANE_Handle handle, SANE_Parameters* params) {
  return manager()->get_parameters(handle, params);
}

SANE_Status sane_rysane_start(SANE_Handle handle) { return manager()->start(handle); }

SANE_Status sane_rysane_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length,
                             SANE_Int* length) {
  return manager()->read(handle, data, max_length, length);
}

// Frontends call this from signal handlers: no lock, no allocation, no log.
void sane_rysane_cancel(SANE_Handle handle) { sane_manager::cancel(handle); }

SANE_Status sane_rysane_set_io_mode(SANE_Handle, SANE_Bool non_blocking) {
  sane_log(0, "sane_set_io_mode\n");
  return non_blocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_rysane_get_select_fd(SANE_Handle, SANE_Int*) { return SANE_STATUS_UNSUPPORTED; }

SANE_Status sane_rysane_read_ext_info(SANE_Handle, SANE_Int*) { return SANE_STATUS_UNSUPPORTED; }

SANE_String_Const sane_rysane_strstatus(SANE_Status status) {
  return kx_scanner_err_description(to_driver_status(status));
}

SANE_String_Const sane_rysane_err_desc(SANE_Status status) { return sane_rysane_strstatus(status); }

SANE_Status sane_rysane_io_control(SANE_Handle handle, unsigned code, void* data, unsigned* len) {
  return static_cast<SANE_Status>(manager()->io_control(handle, code, data, len));
}

SANE_Status sane_ex_get_driver_version(int* major, int* minor, int* build, int* revision) {
  const uint64_t v = kx_scanner_get_version();
  if (major) *major = static_cast<int>((v >> 48) & 0xFFFF);
  if (minor) *minor = static_cast<int>((v >> 32) & 0xFFFF);
  if (build) *build = static_cast<int>((v >> 16) & 0xFFFF);
  if (revision) *revision = static_cast<int>(v & 0xFFFF);
  return SANE_STATUS_GOOD;
}

}  // extern "C"
