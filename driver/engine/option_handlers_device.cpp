// The handlers of the buttons (restore, help) and the read-only device
// information names, which fill the caller's buffer.
#include <lang.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/kx_scanner_object.h"
#include "platform/driver_paths.h"
#include "platform/scanner_log.h"
#include "usb/usb_io.h"

namespace {

// Opens the document with the desktop's viewer, without a shell; the viewer
// runs in a grandchild so that no child is left to reap.
int open_with_xdg(const std::string& path) {
  // The path goes to the viewer as a single argument, so blanks or quotes in it need no escaping.
  // A failed first fork is the only error reported to the caller.
  const pid_t child = fork();
  if (child < 0) return SCANNER_ERR_OPEN_FILE_FAILED;
  if (child == 0) {
    if (fork() == 0) {
      const char* argv[] = {"xdg-open", path.c_str(), nullptr};
      execvp(argv[0], const_cast<char* const*>(argv));
      // Reached only when execvp fails. _exit skips the exit handlers and the stdio flush that the
      // child inherited, which would otherwise run a second time.
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  // A signal can interrupt the wait, so it is repeated for EINTR alone; any other error ends the
  // loop. The status is not examined, because it says nothing about the viewer.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return SCANNER_ERR_OK;
}

// Atomic because the launcher can be replaced on one thread while setting_help loads it on
// another, with no lock between them.
std::atomic<kx_scanner::help_launcher> help_launcher_in_use{open_with_xdg};

}  // namespace

// Passing null puts the built-in launcher back, so the stored pointer is never null and
// setting_help can call it without a test.
void kx_scanner::set_help_launcher(help_launcher launcher) {
  help_launcher_in_use = launcher ? launcher : open_with_xdg;
}

std::string kx_scanner::help_file_path() {
  std::string folder;
  get_exe_path(&folder, nullptr);
  // The slash is added only when missing. An empty folder stays empty, which makes the result a
  // bare file name looked up in the current directory.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + (lang_get_cur_code_page() == LANG_CP_ENGLISH ? "DornellScan_scanSettings_Help_manual_EN.pdf"
                                                                : "DornellScan_scanSettings_Help_manual.pdf");
}

int kx_scanner::setting_help(void*, int*) {
  const std::string path = help_file_path();
  // The file is opened only to prove that it exists and can be read. The launcher's own result is
  // not used, so this is where a missing manual gets reported.
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    log_printf(LOG_LEVEL_DEBUG, "open help file fail,not find file :%s  %d\r\n", path.c_str(), 0);
    return SCANNER_ERR_OPEN_FILE_FAILED;
  }
  fclose(file);
  help_launcher_in_use.load()(path);
  log_printf(LOG_LEVEL_DEBUG, "scanSettings_Help_pdf Path  is:%s  %d\r\n", path.c_str(), 1);
  return SCANNER_ERR_OK;
}

int kx_scanner::setting_restore(void*, int*) {
  // Held for the whole walk, so that others who take this lock do not see a half-restored set of
  // options.
  option_guard guard(option_lock_);
  for (const auto& handler : setting_map_) {
    const std::string& name = handler.first;
    // Handlers whose option is missing from the model, for instance after prune_settings removed
    // it, are passed over.
    if (!setting_jsn_.is_object() || !setting_jsn_.contains(name)) continue;
    const std::string type = setting_jsn_[name].value("type", std::string());
    // Groups and buttons have no value to restore, and this handler is itself a button.
    if (type == "group" || type == "button") continue;
    restore_setting(name);
  }
  return SCANNER_ERR_CONFIGURATION_CHANGED;
}

// The lock covers only the test of the pointer and is released on return.
bool kx_scanner::has_usb_device() {
  std::lock_guard<std::recursive_mutex> io(io_lock_);
  return static_cast<bool>(usb_);
}

// A positive *len is the buffer size including the terminating zero: with 8, a text of 10 bytes is
// cut to 7 plus the zero. With a null or non-positive length the whole text is copied, so the
// buffer must then hold text.size() + 1 bytes. *len is not updated.
int kx_scanner::copy_device_text(void* data, int* len, const std::string& text) {
  if (!data) return SCANNER_ERR_NO_DATA;
  size_t n = text.size();
  if (len && *len > 0) n = std::min(n, static_cast<size_t>(*len) - 1);
  memcpy(data, text.data(), n);
  static_cast<char*>(data)[n] = 0;
  return SCANNER_ERR_OK;
}

int kx_scanner::setting_dev_vid(void* data, int* len) {
  // Held across both the test and the use of usb_, so the device cannot be swapped in between by
  // code that takes the same lock.
  std::lock_guard<std::recursive_mutex> io(io_lock_);
  if (!usb_) return SCANNER_ERR_NOT_OPEN;
  if (!data) return SCANNER_ERR_NO_DATA;
  const int32_t vid = usb_->vendor_id();
  memcpy(data, &vid, sizeof(vid));
  // Reports the four bytes written; the incoming length is not consulted.
  if (len) *len = sizeof(vid);
  return SCANNER_ERR_OK;
}

int kx_scanner::setting_dev_pid(void* data, int* len) {
  std::lock_guard<std::recursive_mutex> io(io_lock_);
  if (!usb_) return SCANNER_ERR_NOT_OPEN;
  if (!data) return SCANNER_ERR_NO_DATA;
  const int32_t pid = usb_->product_id();
  memcpy(data, &pid, sizeof(pid));
  if (len) *len = sizeof(pid);
  return SCANNER_ERR_OK;
}

// Comes from a member, so it is answered even when no device is open, as is the model below.
int kx_scanner::setting_dev_name(void* data, int* len) { return copy_device_text(data, len, name_); }

int kx_scanner::setting_dev_model(void* data, int* len) {
  return copy_device_text(data, len, model_designation_);
}

int kx_scanner::setting_dev_sn(void* data, int* len) {
  if (!has_usb_device()) return SCANNER_ERR_NOT_OPEN;
  // Tested here as well as in copy_device_text, so that a null buffer ends the call before the
  // serial number is fetched.
  if (!data) return SCANNER_ERR_NO_DATA;
  return copy_device_text(data, len, get_serial_num());
}

int kx_scanner::setting_fmw_ver(void* data, int* len) {
  if (!has_usb_device()) return SCANNER_ERR_NOT_OPEN;
  if (!data) return SCANNER_ERR_NO_DATA;
  return copy_device_text(data, len, get_firmware_version());
}

int kx_scanner::setting_ip_addr(void* data, int* len) {
  if (!has_usb_device()) return SCANNER_ERR_NOT_OPEN;
  if (!data) return SCANNER_ERR_NO_DATA;
  return copy_device_text(data, len, get_ip());
}

int kx_scanner::setting_roll_cnt(void* data, int* len) {
  if (!has_usb_device()) return SCANNER_ERR_NOT_OPEN;
  if (!data) return SCANNER_ERR_NO_DATA;
  // Starts at 0 and is copied out whatever the query answers, so the caller must look at the
  // status before trusting the number.
  int count = 0;
  const int ret = get_roller_num(count);
  const int32_t v = count;
  memcpy(data, &v, sizeof(v));
  if (len) *len = sizeof(v);
  return ret;
}

int kx_scanner::setting_total_cnt(void* data, int* len) {
  if (!has_usb_device()) return SCANNER_ERR_NOT_OPEN;
  if (!data) return SCANNER_ERR_NO_DATA;
  int count = 0;
  const int ret = get_scanned_num(count);
  const int32_t v = count;
  memcpy(data, &v, sizeof(v));
  if (len) *len = sizeof(v);
  return ret;
}

int kx_scanner::setting_devs_log(void* data, int* len) {
  if (!has_usb_device()) return SCANNER_ERR_NOT_OPEN;
  if (!data) return SCANNER_ERR_NO_DATA;
  std::string log;
  const int ret = get_device_log(log);
  // Copied only on success: unlike the counters, a failed query leaves the buffer as it was. The
  // two text handlers below do the same.
  if (ret == SCANNER_ERR_OK) copy_device_text(data, len, log);
  return ret;
}

int kx_scanner::setting_motor_ver(void* data, int* len) {
  if (!has_usb_device()) return SCANNER_ERR_NOT_OPEN;
  if (!data) return SCANNER_ERR_NO_DATA;
  std::string version;
  const int ret = get_motor_version(version);
  if (ret == SCANNER_ERR_OK) copy_device_text(data, len, version);
  return ret;
}

int kx_scanner::setting_initial_boot_time(void* data, int* len) {
  if (!has_usb_device()) return SCANNER_ERR_NOT_OPEN;
  if (!data) return SCANNER_ERR_NO_DATA;
  std::string time;
  const int ret = get_initial_boot_time(time);
  if (ret == SCANNER_ERR_OK) copy_device_text(data, len, time);
  return ret;
}
