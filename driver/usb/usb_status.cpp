// The table of back-end results as driver statuses.
#include "usb_status.h"

#include "kx_scanner.h"
#include "usb_codes.h"

namespace usbscan {

// A caller that needs a byte count must take it from result before this call, since 512 and 0 both
// come back as 0. A negative code with no case, such as -99, stays -99 and still tests as a
// failure.
int usb_status(int result) {
  switch (result) {
    case LIBUSB_ERROR_NO_MEM: return SCANNER_ERR_INSUFFICIENT_MEMORY;
    case LIBUSB_ERROR_PIPE: return SCANNER_ERR_IO;
    case LIBUSB_ERROR_OVERFLOW: return SCANNER_ERR_OUT_OF_RANGE;
    case LIBUSB_ERROR_TIMEOUT: return SCANNER_ERR_TIMEOUT;
    case LIBUSB_ERROR_BUSY: return SCANNER_ERR_DEVICE_BUSY;
    case LIBUSB_ERROR_NO_DEVICE: return SCANNER_ERR_DEVICE_NOT_FOUND;
    case LIBUSB_ERROR_ACCESS: return SCANNER_ERR_ACCESS_DENIED;
    case LIBUSB_ERROR_INVALID_PARAM: return SCANNER_ERR_INVALID_PARAMETER;
    default: return result < 0 ? result : 0;
  }
}

}  // namespace usbscan
