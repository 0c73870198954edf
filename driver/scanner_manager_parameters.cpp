// The parameter names answered by the driver rather than by one device: the
// information texts, the log exports behind the administrator login, and
// the names passed on to the scanner object's io-control.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "edition.h"
#include "engine/kx_scanner_object.h"
#include "lang.h"
#include "platform/scanner_logger.h"
#include "scanner_manager.h"
#include "version.h"

namespace {

// A name below 0x10000 is an option number cast to the pointer type.
bool is_option_number(const char* name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

// Compares the characters, so an option number must be sorted out with is_option_number before a
// name gets here.
bool is_one_of(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (strcmp(name, n) == 0) return true;
  return false;
}

// Copies a file's bytes into a file created or emptied at `to`.
bool copy_file(const std::string& from, const char* to) {
  // The source is opened first, so a source that cannot be read leaves an existing target file as
  // it was.
  FILE* in = fopen(from.c_str(), "rb");
  if (!in) return false;
  FILE* out = fopen(to, "wb");
  bool ok = out != nullptr;
  char block[4096];
  size_t n;
  while (ok && (n = fread(block, 1, sizeof block, in)) > 0) ok = fwrite(block, 1, n, out) == n;
  fclose(in);
  // Buffered bytes may reach the disk only on closing, so a full disk can show up here first;
  // ignoring the result would report a cut-off copy as written.
  if (out && fclose(out) != 0) ok = false;
  return ok;
}

}  // namespace

// Doubles as the test for whether a name is an information text: get_parameter goes on to the
// other names when this answers with an error, and the text is then left untouched.
int scanner_manager::information_text(const std::string& name, std::string* text) const {
  auto translated = [](const char* t) { return std::string(from_default_language(t, nullptr)); };
  if (name == "drv-ver")
    *text = driver_version_text();
  else if (name == "company")
    *text = translated(kx::edition::maker_name);
  else if (name == "copyright")
    *text = translated(kx::edition::rights_notice);
  else if (name == "co-url")
    *text = translated(web_url_.c_str());
  else if (name == "co-tel")
    *text = translated(kx::edition::maker_telephone);
  else if (name == "co-addr")
    *text = translated(kx::edition::maker_address);
  else if (name == "co-gps")
    text->clear();
  else
    return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  return 0;
}

int scanner_manager::export_driver_log(const char* path) {
  const std::string copy = scanner_logger::instance().copy_log();
  // An empty path means there is no copy to export, so the target file is not created.
  if (copy.empty()) return SCANNER_ERR_NO_DATA;
  const bool written = copy_file(copy, path);
  // The copy is temporary and is removed whether or not it could be written to the target.
  unlink(copy.c_str());
  return written ? 0 : SCANNER_ERR_WRITE_FILE_FAILED;
}

int scanner_manager::export_device_log(kx_scanner* handle, const char* path) {
  // The device log comes as the path of a temporary file; reading the text
  // directly keeps any length of it out of a fixed buffer.
  std::string temporary;
  int status = handle->get_device_log(temporary);
  // The device's own status is passed on unchanged, and the target file is not touched.
  if (status != 0) return status;
  const bool written = copy_file(temporary, path);
  unlink(temporary.c_str());
  return written ? 0 : SCANNER_ERR_WRITE_FILE_FAILED;
}

int scanner_manager::get_parameter(kx_scanner* handle, const char* name, void* data, int* len,
                                   int* id) {
  // A null name is option 0: the option count.
  if (!len) return SCANNER_ERR_INVALID_PARAMETER;
  // Must come before the first use of name as a string: a value such as 3 is no address that could
  // be read.
  if (is_option_number(name)) {
    if (!handle) return SCANNER_ERR_INVALID_PARAMETER;
    return handle->get_setting(name, static_cast<char*>(data), len, id);
  }
  std::string text;
  if (information_text(name, &text) == 0) {
    // The length must exceed the text to leave room for the terminator. A 5-character text needs
    // *len of at least 6: success returns 5, a shorter or null buffer returns 6 as the size to
    // provide.
    if (data && *len > static_cast<int>(text.size())) {
      memcpy(data, text.c_str(), text.size() + 1);
      *len = static_cast<int>(text.size());
      return 0;
    }
    *len = static_cast<int>(text.size()) + 1;
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  }
  // These names are actions that only set_parameter carries out. They are refused before the
  // handle is looked at, so the answer is the same with and without a device.
  if (is_one_of(name, {"login", "logout", "trans-img-fmt", "free-buf"}))
    return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  if (is_one_of(name, {"drv-log", "devs-log"})) {
    // For the log names data is an input, the path of the file to write, not a buffer to fill.
    if (!data) return SCANNER_ERR_INVALID_PARAMETER;
    // The login is checked before either export starts. The driver log needs no handle, so the
    // handle is tested only for the device log.
    if (int denied = login_.check()) return denied;
    if (strcmp(name, "drv-log") == 0) return export_driver_log(static_cast<const char*>(data));
    if (!handle) return SCANNER_ERR_INVALID_PARAMETER;
    return export_device_log(handle, static_cast<const char*>(data));
  }
  if (!handle) return SCANNER_ERR_INVALID_PARAMETER;
  if (is_one_of(name, {"dev-vid", "dev-pid", "dev-name", "dev-model", "dev-sn", "fmw-ver",
                       "ip-addr", "roll-cnt", "total-cnt", "motor-ver", "initial-boot-time"}))
    return handle->set_setting(name, data, len);
  if (strcmp(name, "custom-gamma") == 0) {
    // The io-control takes an unsigned length, so a local one stands in; it is copied back even
    // after a failure, so that the caller sees any size reported.
    unsigned size = static_cast<unsigned>(*len);
    int status = handle->device_io_control(IO_CTRL_CODE_GET_CUSTOM_GAMMA, data, &size);
    *len = static_cast<int>(size);
    return status;
  }
  if (strcmp(name, "roller-life") == 0) {
    if (!data) return SCANNER_ERR_INVALID_PARAMETER;
    if (*len < 4) {
      *len = 4;
      return SCANNER_ERR_INSUFFICIENT_MEMORY;
    }
    const int32_t life = handle->get_roller_life();
    // Copied bytewise, so the caller's buffer needs no particular alignment.
    memcpy(data, &life, sizeof life);
    return 0;
  }
  return handle->get_setting(name, static_cast<char*>(data), len, id);
}

int scanner_manager::set_parameter(kx_scanner* handle, const char* name, void* data, int* len) {
  // Unlike in get_parameter, null is refused here: it would otherwise pass as option number 0, the
  // option count.
  if (!name) return SCANNER_ERR_INVALID_PARAMETER;
  if (is_option_number(name)) {
    if (!handle) return SCANNER_ERR_INVALID_PARAMETER;
    return handle->set_setting(name, data, len);
  }
  // The information texts can only be read. These are the same seven names that information_text
  // answers.
  if (is_one_of(name, {"co-gps", "co-addr", "co-tel", "co-url", "copyright", "company", "drv-ver"}))
    return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  // The login state belongs to the one manager, not to a handle, so a login opens the protected
  // names for callers with any handle or none. The data must point to a complete login_info.
  if (strcmp(name, "login") == 0) {
    if (!data) return SCANNER_ERR_INVALID_PARAMETER;
    return login_.login(*static_cast<const login_info*>(data));
  }
  if (strcmp(name, "logout") == 0) {
    if (!data) return SCANNER_ERR_INVALID_PARAMETER;
    return login_.logout(*static_cast<const login_info*>(data));
  }
  // Setting this name clears the driver's log; data and len are not read.
  if (strcmp(name, "drv-log") == 0) {
    if (int denied = login_.check()) return denied;
    scanner_logger::instance().clear_log();
    return 0;
  }
  if (strcmp(name, "devs-log") == 0) {
    if (int denied = login_.check()) return denied;
    return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  }
  // Checked in this order, a caller with neither login nor handle gets the login error. The two
  // checks also keep the general set_setting call below from being reached with this name.
  if (strcmp(name, "roll-cnt") == 0) {
    if (int denied = login_.check()) return denied;
    if (!handle) return SCANNER_ERR_INVALID_PARAMETER;
    return handle->device_io_control(IO_CTRL_CODE_SET_ROLLER_NUM, data,
                                     reinterpret_cast<unsigned*>(len));
  }
  if (!handle) return SCANNER_ERR_INVALID_PARAMETER;
  // The caller's int length is handed over as unsigned in place, so a length written by the
  // io-control lands directly in the caller's variable.
  if (strcmp(name, "custom-gamma") == 0)
    return handle->device_io_control(IO_CTRL_CODE_SET_CUSTOM_GAMMA, data,
                                     reinterpret_cast<unsigned*>(len));
  if (strcmp(name, "trans-img-fmt") == 0)
    return handle->device_io_control(IO_CTRL_CODE_CONVERT_IMAGE_FORMAT, data,
                                     reinterpret_cast<unsigned*>(len));
  if (strcmp(name, "free-buf") == 0) {
    if (!data) return handle->device_io_control(IO_CTRL_CODE_FREE_BUFFER, nullptr,
                                                reinterpret_cast<unsigned*>(len));
    // Here data is the address of the caller's buffer pointer. The pointer is read for the call
    // and then set to null whatever the status, so the caller cannot hand in the same buffer
    // twice.
    void** stored = static_cast<void**>(data);
    int status =
        handle->device_io_control(IO_CTRL_CODE_FREE_BUFFER, *stored, reinterpret_cast<unsigned*>(len));
    *stored = nullptr;
    return status;
  }
  return handle->set_setting(name, data, len);
}
