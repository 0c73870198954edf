// Exclusive-use locks of emulated devices. An emulated device has no device
// node, so a lock file per device identity stands for one: it lives in a
// folder private to the user who runs the emulator (the emulator's devices
// exist only in that user's processes), so no other user can reach, create
// or hold it. The identity is what makes a device the same in every process
// that emulates it: ids, bus, port chain and serial number; the device number
// is not part of it (each process counts its own).
#pragma once

#include <memory>
#include <string>

#include "device_lock.h"
#include "kxsim_api.h"
#include "usb_provider.h"

namespace kxsim {

// The lock file of a device: "<folder>/<vid>-<pid>-<bus>-<ports>-<serial in
// hex>.lock".
std::string device_lock_path(const std::string& folder, const usbscan::usb_device_info& info,
                             const std::string& serial);

// The private folder of this user's device locks: "kxsim-<uid>" in $TMPDIR
// (else /tmp), made with mode 0700. Empty, with *why set, when it cannot be
// made or is not a folder of this user that only this user may enter.
KXSIM_API std::string device_lock_folder(std::string* why);

// Takes the lock of an emulated device (usb_provider.h's lock()).
int lock_emulated_device(const usbscan::usb_device_info& info, const std::string& serial,
                         std::unique_ptr<usbscan::device_lock>& out, std::string& holder,
                         std::string& where);

}  // namespace kxsim
