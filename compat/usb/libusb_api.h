// The libusb-1.0 functions the libusb provider calls, as a table, so that a
// test can put a fake libusb under the provider.
#pragma once

#include <libusb-1.0/libusb.h>

#include <memory>

#include "usb_provider.h"

namespace usbscan {

// Carries the provider's calls into libusb as plain function pointers, each with the signature of
// the libusb function it stands for. The provider goes through this table from init over
// enumeration, events and transfers to exit, and a fake fills the same fields with functions of
// its own. The real table is initialised by position, so a field added or moved here must be added
// or moved there too.
struct libusb_api {
  int (*init)(libusb_context**);
  void (*exit)(libusb_context*);
  ssize_t (*get_device_list)(libusb_context*, libusb_device***);
  // A non-zero int also drops the list's reference on each device, so a device that is to be kept
  // needs ref_device first.
  void (*free_device_list)(libusb_device**, int);
  libusb_device* (*ref_device)(libusb_device*);
  void (*unref_device)(libusb_device*);
  int (*get_device_descriptor)(libusb_device*, libusb_device_descriptor*);
  int (*get_config_descriptor)(libusb_device*, uint8_t, libusb_config_descriptor**);
  void (*free_config_descriptor)(libusb_config_descriptor*);
  uint8_t (*get_bus_number)(libusb_device*);
  int (*get_port_numbers)(libusb_device*, uint8_t*, int);
  uint8_t (*get_device_address)(libusb_device*);
  int (*has_capability)(uint32_t);
  // The five ints are events, flags, vendor, product and device class, in that order.
  int (*hotplug_register_callback)(libusb_context*, int, int, int, int, int,
                                   libusb_hotplug_callback_fn, void*,
                                   libusb_hotplug_callback_handle*);
  void (*hotplug_deregister_callback)(libusb_context*, libusb_hotplug_callback_handle);
  // The last argument may be null when no completion flag is watched.
  int (*handle_events_timeout_completed)(libusb_context*, timeval*, int*);
  void (*interrupt_event_handler)(libusb_context*);
  int (*open)(libusb_device*, libusb_device_handle**);
  void (*close)(libusb_device_handle*);
  int (*set_auto_detach_kernel_driver)(libusb_device_handle*, int);
  int (*claim_interface)(libusb_device_handle*, int);
  int (*release_interface)(libusb_device_handle*, int);
  int (*clear_halt)(libusb_device_handle*, unsigned char);
  int (*control_transfer)(libusb_device_handle*, uint8_t, uint8_t, uint16_t, uint16_t,
                          unsigned char*, uint16_t, unsigned int);
  int (*bulk_transfer)(libusb_device_handle*, unsigned char, unsigned char*, int, int*,
                       unsigned int);
  int (*interrupt_transfer)(libusb_device_handle*, unsigned char, unsigned char*, int, int*,
                            unsigned int);
};

// The table of the real library.
const libusb_api& real_libusb_api();

// The libusb provider over the given table (which must outlive it).
std::shared_ptr<provider> make_libusb_provider_with(const libusb_api& api, int* error);

}  // namespace usbscan
