// The exclusive-use lock of a device and the name of its holder.
#include "device_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>

#include "usb_codes.h"

namespace usbscan {

namespace {

constexpr size_t holder_limit = 255;

std::string read_link(const std::string& path) {
  char buf[4096];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// The program file name of a process: the name of its executable, else (a
// process of another user) the kernel's short name of it.
std::string program_of(long pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string exe = read_link(proc + "/exe");
  const auto deleted = exe.rfind(" (deleted)");
  if (deleted != std::string::npos && deleted + 10 == exe.size()) exe.erase(deleted);
  if (!exe.empty()) return exe.substr(exe.rfind('/') + 1);
  std::string comm;
  std::getline(std::ifstream(proc + "/comm"), comm);
  return comm;
}

}  // namespace

device_lock::~device_lock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string printable_text(const std::string& text, size_t limit) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < limit;) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool whole = length > 0 && i + length <= text.size();
    for (size_t k = 1; whole && k < length; ++k)
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (!whole || (length == 1 && (c < 0x20 || c == 0x7F)) ||
        out.size() + length > limit) {
      out += '?';
      ++i;
      continue;
    }
    // C1 control characters (U+0080..U+009F) reach terminals as escapes too.
    if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      out += '?';
      i += 2;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

std::string lock_holder_text(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::string();
  // The holder is named by its flock, the one lock the table shows a process for.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953301 0 EOF"; a line that
    // waits for a lock begins with "->" and names no holder.
    char kind[16], mode[16], access[16];
    long pid = 0;
    unsigned major_no = 0, minor_no = 0;
    uintmax_t inode = 0;
    if (line.find("->") != std::string::npos || line.find("FLOCK") == std::string::npos) continue;
    if (std::sscanf(line.c_str(), "%*d: %15s %15s %15s %ld %x:%x:%" SCNuMAX, kind, mode, access,
                    &pid, &major_no, &minor_no, &inode) != 7)
      continue;
    if (pid <= 0 || inode != st.st_ino || major_no != major(st.st_dev) ||
        minor_no != minor(st.st_dev))
      continue;
    return printable_text(program_of(pid) + "(pid: " + std::to_string(pid) + ")", holder_limit);
  }
  return std::string();
}

int lock_device_file(const std::string& path, bool create, std::unique_ptr<device_lock>& out,
                     std::string& holder) {
  holder.clear();
  int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  if (create) flags |= O_CREAT;
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) return LIBUSB_ERROR_ACCESS;
    if (errno == ENOENT || errno == ENODEV || errno == ENXIO) return LIBUSB_ERROR_NO_DEVICE;
    return LIBUSB_ERROR_IO;
  }
  // The lock that counts is a write lock on the open file description: only
  // a descriptor opened for writing can take it, and unlike a process's
  // fcntl locks it conflicts between two opens of one process too.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
    const int err = errno;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool busy = (err == EAGAIN || err == EACCES) && ::fcntl(fd, F_OFD_GETLK, &probe) == 0;
    if (!busy || probe.l_type != F_RDLCK) {
      if (busy) holder = lock_holder_text(fd);
      ::close(fd);
      return busy ? LIBUSB_ERROR_BUSY : LIBUSB_ERROR_IO;
    }
    // Only a read lock stands in the way: a process that may only read the
    // device took it, and no user of the device can hold the write lock
    // while it stands. It does not count: the device is used without a lock
    // (a real device's interfaces, claimed when it opens, are still held by
    // one process only, and claiming them needs write access too).
  }
  // A whole-file flock beside it names the holder in the kernel's lock table
  // (which shows no process for the write lock); it decides nothing.
  ::flock(fd, LOCK_EX | LOCK_NB);
  out = std::make_unique<device_lock>(fd);
  return 0;
}

}  // namespace usbscan
