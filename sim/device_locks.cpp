// Lock files that stand for the device nodes of emulated devices.
#include "device_locks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kxsim {

// Turns the identity of an emulated device into a lock file and takes that lock.
// lock_emulated_device() first gets the per-user folder, then builds the file name in it, then
// hands the path to the shared locking call. Its where argument ends up as the lock's path, or as
// the reason when there is no folder.
std::string device_lock_path(const std::string& folder, const usbscan::usb_device_info& info,
                             const std::string& serial) {
  // The device path's identity: "sim#vid_xxxx&pid_xxxx#<bus>-<p.p...>".
  const std::string path = info.device_path;
  const size_t first = path.find('#');
  const size_t second = first == std::string::npos ? first : path.find('#', first + 1);
  // A path without a second '#' leaves place empty; one without "#{" gives everything after the
  // second '#'. "sim#vid_1234&pid_5678#1-2.3#{x}" gives "1-2.3".
  const size_t end = second == std::string::npos ? second : path.find("#{", second);
  std::string place = second == std::string::npos ? std::string()
                                                   : path.substr(second + 1, end - second - 1);
  for (char& c : place)
    if (!(c >= '0' && c <= '9') && c != '-' && c != '.') c = '_';
  char ids[16];
  std::snprintf(ids, sizeof ids, "%04x-%04x", info.vendor_id & 0xFFFFu, info.product_id & 0xFFFFu);
  std::string hex;
  // Two hex digits per byte let a serial with any characters stand in a file name, slashes
  // included: "A/1" becomes 412f31.
  for (unsigned char c : serial) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  return folder + "/" + ids + "-" + place + "-" + hex + ".lock";
}

std::string device_lock_folder(std::string* why) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
  const uid_t uid = ::geteuid();
  const std::string folder = base + "/kxsim-" + std::to_string(uid);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = folder + ": " + std::strerror(errno);
    return std::string();
  }
  // Someone else's folder (or a link to one) under our name would let them
  // hold our devices' locks: refused.
  struct stat st {};
  // lstat() does not follow links, so a link fails S_ISDIR even when it points to a folder this
  // user owns.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) {
    *why = folder + ": not a folder of this user";
    return std::string();
  }
  // A folder that was already there may have a looser mode: 0755 & 077 is 055, so it is set to
  // 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    *why = folder + ": " + std::strerror(errno);
    return std::string();
  }
  return folder;
}

int lock_emulated_device(const usbscan::usb_device_info& info, const std::string& serial,
                         std::unique_ptr<usbscan::device_lock>& out, std::string& holder,
                         std::string& where) {
  std::string why;
  const std::string folder = device_lock_folder(&why);
  if (folder.empty()) {
    where = why;
    std::fprintf(stderr, "kxsim: no folder for device locks: %s\n", why.c_str());
    return usbscan::LIBUSB_ERROR_ACCESS;
  }
  where = device_lock_path(folder, info, serial);
  return usbscan::lock_device_file(where, true, out, holder);
}

}  // namespace kxsim
