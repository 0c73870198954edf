// Result codes and constants of the libusb-style interface the driver's USB
// back end speaks. Values are libusb 1.0's, so the providers pass codes
// through unchanged; the names live in our namespace so that they never meet
// libusb's own header in one translation unit.
#pragma once

#include <cstdint>

namespace usbscan {

enum : int {
  LIBUSB_SUCCESS = 0,
  LIBUSB_ERROR_IO = -1,
  LIBUSB_ERROR_INVALID_PARAM = -2,
  LIBUSB_ERROR_ACCESS = -3,
  LIBUSB_ERROR_NO_DEVICE = -4,
  LIBUSB_ERROR_NOT_FOUND = -5,
  LIBUSB_ERROR_BUSY = -6,
  LIBUSB_ERROR_TIMEOUT = -7,
  LIBUSB_ERROR_OVERFLOW = -8,
  LIBUSB_ERROR_PIPE = -9,
  LIBUSB_ERROR_INTERRUPTED = -10,
  LIBUSB_ERROR_NO_MEM = -11,
  LIBUSB_ERROR_NOT_SUPPORTED = -12,
  LIBUSB_ERROR_OTHER = -99,
};

enum : uint8_t {
  LIBUSB_TRANSFER_TYPE_CONTROL = 0,
  LIBUSB_TRANSFER_TYPE_ISOCHRONOUS = 1,
  LIBUSB_TRANSFER_TYPE_BULK = 2,
  LIBUSB_TRANSFER_TYPE_INTERRUPT = 3,
  LIBUSB_TRANSFER_TYPE_BULK_STREAM = 4,
};

enum : uint8_t {
  LIBUSB_ENDPOINT_IN = 0x80,
  LIBUSB_ENDPOINT_OUT = 0x00,
  LIBUSB_DT_DEVICE = 1,
  LIBUSB_DT_CONFIG = 2,
  LIBUSB_DT_INTERFACE = 4,
  LIBUSB_DT_ENDPOINT = 5,
};

// Hot-plug event codes handed to the registered callbacks.
enum : int {
  LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED = 1,
  LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT = 2,
};

}  // namespace usbscan
