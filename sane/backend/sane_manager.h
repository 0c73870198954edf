// The process-wide manager of the SANE layer: starts the driver, lists and
// opens devices and owns all the layer keeps per open device.
//
// Its members live in files by subject:
//   sane_manager.cpp               the one instance, driver events, devices, io control
//   sane_manager_descriptors.cpp   descriptors: lookup, building on demand, rebuilding
//   sane_manager_dependencies.cpp  activity of options that depend on others
//   sane_manager_values.cpp        option values, for control_option and the driver object
//   sane_manager_control.cpp       the actions of control_option
//   sane_manager_scan.cpp          scanning through the plain exports
//
// Locking: lock() guards the device list and every device's options, caches
// and plain-scan state. It is never held while the driver may wait for a
// scan, nor while a driver event runs (the event function takes only the
// callback slot's lock). Descriptor pointers stay valid until the device is
// closed, so callers may use them without the lock.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "added_options.h"
#include "event_callback_slot.h"
#include "kx_scanner.h"
#include "option_dependencies.h"
#include "option_descriptors.h"
#include "option_json.h"
#include "option_value_cache.h"
#include "sane_ex.h"
#include "sane_handle.h"
#include "sane_status_map.h"

// The page a plain frontend is reading (driver in sync mode).
struct plain_frame {
  bool active = false;     // started and not yet read to its end
  bool cancelled = false;  // cancelled since the last start
  SANE_Parameters params{};
  uint64_t remaining = 0;
};

struct opened_device {
  kx_scanner* driver = nullptr;
  std::string name;
  std::unique_ptr<added_options> added;  // only when opened without an event callback
  std::vector<option_entry> options;
  // Descriptors of options the driver stopped listing: a frontend may still
  // hold them, so they live until close and come back if the name does.
  std::vector<std::unique_ptr<descriptor_record>> retired;
  option_value_cache values;
  std::vector<dependency_record> dependencies;
  std::vector<std::string> depended_names;  // sorted, unique
  std::map<int, int> fix_id_map;            // fixed id -> option number
  plain_frame frame;
};

// Hands a value of size bytes over to a destination.
using value_writer = void (*)(const void* value, int size, void* destination);
void copy_value_writer(const void* value, int size, void* destination);      // copies size bytes
void allocate_value_writer(const void* value, int size, void* destination);  // *(void**)dest = malloc copy

class sane_manager {
 public:
  // Get or create; creating starts the driver.
  static sane_manager* instance();
  // The manager when one exists, else null.
  static sane_manager* existing();
  // The exit sequence: closes every device, stops the driver, frees the manager.
  static void destroy();

  std::recursive_mutex& lock() { return lock_; }

  // Devices.
  int get_devices(const SANE_Device*** list);
  // Driver statuses unmapped except access denied (SANE_STATUS_ACCESS_DENIED):
  // the TWAIN road retries on SCANNER_ERR_DEVICE_NOT_FOUND.
  int open_device(const char* name, SANE_Handle* handle);
  int close_device(SANE_Handle handle);
  int io_control(SANE_Handle handle, unsigned code, void* data, unsigned* len);
  // The open device of a SANE handle or of a driver handle; null when unknown.
  // Call with lock() held.
  opened_device* device_of(SANE_Handle handle);
  opened_device* device_of_driver(kx_scanner* driver);

  // Descriptors. option: a number below 0x8800, a fixed id up to 0xFFFF, from
  // 0x10000 on a pointer to a name.
  const SANE_Option_Descriptor* get_descriptor(SANE_Handle handle, uintptr_t option);
  const SANE_Option_Descriptor* find_option(kx_scanner* driver, uintptr_t option, int* number = nullptr,
                                            int* fixed_id = nullptr);
  // Rebuilds the descriptors of one device (null: all) in place.
  void reload_options(kx_scanner* driver = nullptr);
  // Option 0's value: the driver's count plus the added options.
  int option_count(opened_device& device, bool with_added);

  // Values. Blocks handed out are malloc'ed; the caller frees them.
  int control_option(SANE_Handle handle, uintptr_t option, int action, void* value, SANE_Int* info);
  bool get_value(kx_scanner* driver, uintptr_t option, value_writer writer, void* destination);
  bool get_value_into(SANE_Handle handle, uintptr_t option, void* destination);
  void* get_value_copy(SANE_Handle handle, uintptr_t option);
  void* get_default(SANE_Handle handle, uintptr_t option, int* size, bool log, bool* automatic);
  void refresh_values(opened_device& device);

  // Scanning through the plain exports. Without an event callback the driver
  // queues whole pages: start waits for the next page and fixes its
  // parameters, read hands out exactly its bytes, cancel is safe in a signal
  // handler and the next start drains what the cancelled scan left.
  SANE_Status start(SANE_Handle handle);
  SANE_Status get_parameters(SANE_Handle handle, SANE_Parameters* params);
  SANE_Status read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length, SANE_Int* length);
  static void cancel(SANE_Handle handle);

 private:
  sane_manager();
  ~sane_manager();

  static int on_driver_event(kx_scanner* handle, int code, void* data, unsigned* len, void* reserved);
  static void on_language_changed(int code_page);

  void close_all();
  // A custom area switched on that holds nothing: every side would be cut away.
  bool empty_custom_area(kx_scanner* driver);
  const SANE_Option_Descriptor* descriptor_of(opened_device& device, uintptr_t option);
  option_entry* cached_entry(opened_device& device, uintptr_t option);
  // Reads and builds one option and appends its entry; inside a rebuild (old
  // given) a record of the same name is reused and a JSON that builds nothing
  // still gets a placeholder. False when nothing was appended.
  bool build_entry(opened_device& device, uintptr_t option, std::vector<option_entry>* old);
  void reload_device(opened_device& device);
  void enter_dependencies(opened_device& device, const std::string& name, const cJSON* object);
  void evaluate_all(opened_device& device);
  int propagate(opened_device& device, const std::string& name, const std::string& value);
  void notify_activity(opened_device& device, const dependency_record& record);
  bool read_option_json(opened_device& device, uintptr_t option, std::string* name, cjson_ptr* object,
                        int* number);
  // The option's JSON; fixed ids go through the cache's number.
  bool read_json(opened_device& device, uintptr_t option, std::string* name, cjson_ptr* object);
  // The current value as SANE bytes (*size of them) with its SANE type; the
  // cache is updated on the way. False when it cannot be read.
  bool read_current(opened_device& device, uintptr_t option, std::vector<char>* bytes, int* type,
                    std::string* title, int* size);
  void* default_of(opened_device& device, uintptr_t option, int* size, bool log, bool* automatic);
  int set_value(opened_device& device, uintptr_t option, int action, void* value, SANE_Int* info);
  // Sets the driver option an added option stands on; *target_name is that
  // option's name when the driver took the value.
  int set_added(opened_device& device, added_option& entry, void* value, std::string* target_name);

  std::recursive_mutex lock_;
  std::vector<std::unique_ptr<opened_device>> devices_;
  const SANE_Device** device_list_ = nullptr;
};
