// The libusb-style interface of the driver's USB back end: the subset the
// USB device layer calls, in our own namespace. Under it sits one provider
// (usb_provider.h), chosen at libusb_init by KX_USB_BACKEND.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "usb_codes.h"
#include "usb_descriptors.h"
#include "usb_provider.h"

namespace usbscan {

class usbscan_context;
class usbscan_device;
struct libusb_device_handle;

using libusb_context = usbscan_context;
using libusb_device = usbscan_device;
using libusb_hotplug_callback_fn = int (*)(libusb_context*, libusb_device*, int event,
                                           void* user_data);
// The registration record's address.
using libusb_hotplug_callback_handle = uintptr_t;

// Creates the context over the provider named by KX_USB_BACKEND ("libusb" or
// unset: libusb-1.0; "sim": the emulator library beside the driver). An
// unknown name answers LIBUSB_ERROR_NOT_SUPPORTED: never a fall-back.
int libusb_init(libusb_context** ctx);
// The same over a given provider.
int libusb_init_with(std::shared_ptr<provider> p, libusb_context** ctx);
void libusb_exit(libusb_context* ctx);
// The provider's name for the log ("libusb", "SIMULATED").
std::string backend_name(libusb_context* ctx);

int libusb_hotplug_register_callback(libusb_context* ctx, libusb_hotplug_callback_fn fn,
                                     void* user_data, libusb_hotplug_callback_handle* handle);
void libusb_hotplug_deregister_callback(libusb_context* ctx,
                                        libusb_hotplug_callback_handle handle);
// Runs the monitor once: registers for hot-plug events, rescans, then handles
// events (or rescans every second without hot-plug) until the context stops.
int libusb_handle_events(libusb_context* ctx);

libusb_device* libusb_ref_device(libusb_device* dev);
void libusb_unref_device(libusb_device* dev);
int libusb_get_device_descriptor(libusb_device* dev, libusb_device_descriptor* desc);
// The configuration at `index` of the device's descriptors (read when
// needed), or null.
const libusb_config_descriptor* libusb_get_config_descriptor(libusb_device* dev, uint8_t index);
// (bus << 8) | device number, or -1 when it cannot be read.
int libusb_get_device_address(libusb_device* dev);
// Information the back end holds for the device (a copy).
usb_device_info libusb_get_device_info(libusb_device* dev);

// Takes the device's exclusive-use lock across processes (usb_provider.h):
// 0, LIBUSB_ERROR_BUSY with `holder` naming the process that holds it, or
// another error. `where` names what is locked, for the log.
int libusb_lock_device(libusb_device* dev, std::unique_ptr<device_lock>& out,
                       std::string& holder, std::string& where);
int libusb_open(libusb_device* dev, libusb_device_handle** handle);
void libusb_close(libusb_device_handle* handle);
int libusb_control_transfer(libusb_device_handle* handle, uint8_t request_type, uint8_t request,
                            uint16_t value, uint16_t index, uint8_t* data, uint16_t length,
                            unsigned timeout_ms);
int libusb_bulk_transfer(libusb_device_handle* handle, uint8_t endpoint, uint8_t* data,
                         int length, int* transferred, unsigned timeout_ms);
int libusb_interrupt_transfer(libusb_device_handle* handle, uint8_t endpoint, uint8_t* data,
                              int length, int* transferred, unsigned timeout_ms);
void libusb_set_timeout(libusb_device_handle* handle, unsigned timeout_ms);

const char* libusb_error_name(int code);

// Vendor and product id after the first "vid_" / "pid_" of a path, 0 when
// absent.
void parse_vid_pid(const std::string& path, uint32_t& vid, uint32_t& pid);
// The identity of a device path: up to its first "#{", lower-cased.
std::string device_key(const std::string& path);

}  // namespace usbscan
