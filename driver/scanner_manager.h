// The device manager: the list of connected devices, their names, opening a
// device and creating its scanner object, hot-plug arrival and departure
// (reattaching an open object to its returning device), and the parameters
// and io-control codes that belong to the driver rather than to one device.
//
// Its members live in files by subject:
//   scanner_manager.cpp             the one instance, its life, list copies, forwarded events
//   scanner_manager_devices.cpp     enumeration, open and close
//   scanner_manager_hotplug.cpp     arrival and departure, reattaching an open object
//   scanner_manager_parameters.cpp  the parameters the driver answers itself
//   scanner_manager_about.cpp       the about block and the driver's own io-control codes
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "admin_login.h"
#include "edition.h"
#include "kx_scanner.h"
#include "usb/usb_backend.h"

class usb_manager;

class scanner_manager {
 public:
  // The manager, created on first use; a callback given once it exists is
  // ignored.
  static scanner_manager* instance(kx_scanner_event_callback callback = nullptr);
  // The manager when it exists, else null (nothing is created).
  static scanner_manager* existing();
  // Drops the callback, destroys the manager and the USB manager (their
  // threads joined). Open scanner objects are not closed.
  static void destroy();

  // The read-to-end flag for every object opened later, from the host
  // program's file name and the "read_eof" section of the configuration.
  static void decide_read_eof(const std::string& file_name);
  static bool read_to_end() { return read_to_end_; }
  static bool async_transfer() { return async_; }
  // The event callback every scanner object receives: the front end's
  // callback while one is set, else 0.
  static int forward_event(kx_scanner* handle, int code, void* data, unsigned* len,
                           void* reserved);

  int enum_devices(scanner_info* array, int* count);
  int open(kx_scanner** handle, const char* name);
  // Detaches the object from its entry, closes it and destroys it.
  int close(kx_scanner* handle, bool flag);
  // The status rule of kx_scanner_get_status.
  int get_status(kx_scanner* handle);

  int get_parameter(kx_scanner* handle, const char* name, void* data, int* len, int* id);
  int set_parameter(kx_scanner* handle, const char* name, void* data, int* len);
  int control(kx_scanner* handle, unsigned code, void* data, unsigned* len);
  int get_about_info(kx_scanner* handle, void* data, unsigned* len);

  // Runs the language-change step of every open object.
  void on_language_changed();

  scanner_manager(const scanner_manager&) = delete;
  scanner_manager& operator=(const scanner_manager&) = delete;

 private:
  struct device_entry {
    usbscan::libusb_device* device = nullptr;  // one reference
    int row = 0;
    kx_scanner* scanner = nullptr;
    std::string name;
    bool present = true;  // false once the device left
  };

  scanner_manager();
  ~scanner_manager();

  static void on_hotplug(int event, usbscan::libusb_device* device, int vid, int pid, void* user);
  void device_arrived(usbscan::libusb_device* device, int vid, int pid);
  void device_left(usbscan::libusb_device* device);
  int find_row(int vid, int pid) const;
  void reattach(device_entry& entry, usbscan::libusb_device* device, int pid, int* status);
  void send_device_event(int code, kx_scanner* handle, const std::string& name, int row,
                         int reconnected, unsigned* len);
  std::vector<device_entry> copy_list();
  static void release_list(std::vector<device_entry>& list);

  int information_text(const std::string& name, std::string* text) const;
  int export_driver_log(const char* path);
  int export_device_log(kx_scanner* handle, const char* path);
  int copy_driver_log_path(void* data);

  // The manager's own copy of the edition's device rows and settle-delay ids.
  // Hot-plug threads read them and may still run while the process ends
  // (a front end that exits without uninitialising, an emulated device that
  // leaves as the process ends), after the edition's tables are destroyed;
  // the manager lives until destroy() has joined those threads.
  const std::vector<kx::edition::supported_device> rows_;
  const std::vector<uint16_t> settle_ids_;

  // Guards the list, the name counter and the entries' scanner pointers.
  // Recursive: events 4 and 5 are sent while it is held, and a
  // callback may enumerate, open or close on the same thread. Taken before
  // a scanner object's own locks (their order: engine/kx_scanner_object.h).
  std::recursive_mutex list_lock_;
  std::vector<device_entry> devices_;
  unsigned name_counter_ = 1;
  bool closing_ = false;

  admin_login login_;
  std::string configured_name_;
  std::string web_text_;
  std::string web_url_;
  usb_manager* usb_ = nullptr;

  static std::atomic<kx_scanner_event_callback> callback_;
  static std::atomic<bool> async_;
  static std::atomic<bool> read_to_end_;
};
