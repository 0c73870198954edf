// Choosing the USB provider the back end runs over.
#pragma once

#include <memory>

#include "usb_provider.h"

namespace usbscan {

// The provider named by KX_USB_BACKEND: unset or "libusb" for libusb-1.0,
// "sim" for the emulator library beside the driver. Null with *error set
// for an unknown name or a provider that cannot start.
std::shared_ptr<provider> select_provider(int* error);

}  // namespace usbscan
