// Exclusive use of one device across every process of the machine: a write
// lock taken on a descriptor, opened for reading and writing, of a file that
// stands for the device. For a real device that file is its device node, so
// only a process that may read and write the device can hold its lock; a
// reader's read lock does not keep it from others. The kernel lets go of it
// when the holder closes or dies.
#pragma once

#include <memory>
#include <string>

namespace usbscan {

class device_lock {
 public:
  explicit device_lock(int fd) : fd_(fd) {}
  ~device_lock();
  device_lock(const device_lock&) = delete;
  device_lock& operator=(const device_lock&) = delete;

 private:
  int fd_;
};

// Opens `path` for reading and writing (creating it with mode 0600 when
// `create` is set) and locks it without waiting. 0 with `out` set (also when
// only a read lock, which no user of the device takes, stands in the way:
// the device is then used without the lock); LIBUSB_ERROR_BUSY when another
// open of it holds the lock, with `holder` naming that process; LIBUSB_ERROR_ACCESS when this user may not open it;
// LIBUSB_ERROR_NO_DEVICE when it does not exist; LIBUSB_ERROR_IO otherwise.
// A symbolic link in its place is refused.
int lock_device_file(const std::string& path, bool create, std::unique_ptr<device_lock>& out,
                     std::string& holder);

// The process that holds a lock on the file open as `fd`, as the kernel's lock
// table names it: "<program>(pid: N)", printable characters only and at most
// 255 bytes; empty when the kernel does not show it.
std::string lock_holder_text(int fd);

// Text cut to `limit` bytes with every byte outside printable ASCII (and
// every incomplete UTF-8 sequence) replaced by '?'.
std::string printable_text(const std::string& text, size_t limit);

}  // namespace usbscan
