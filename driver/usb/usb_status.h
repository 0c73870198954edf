// The driver status of a back-end result.
#pragma once

namespace usbscan {
// The driver status of a back-end result: the fixed table of the USB device
// layer; unmapped negative codes pass through, 0 and counts give 0.
int usb_status(int result);
}  // namespace usbscan
