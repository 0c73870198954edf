// A fake libusb-1.0 under the libusb provider: devices come and go on
// demand, hot-plug callbacks run inside the fake's event handling, and any
// open or transfer made from inside such a callback is counted (libusb
// forbids synchronous I/O there).
#pragma once

#include <memory>
#include <vector>

#include "usb_provider.h"

namespace fake_libusb {

std::shared_ptr<usbscan::provider> make_provider();
void reset();
// Adds (removes) a device; with `notify` the registered hot-plug callback
// hears of it at the next event handling.
void add_device(uint16_t vid, uint16_t pid, uint8_t bus, std::vector<uint8_t> ports,
                uint8_t address, bool notify);
void remove_device(uint8_t bus, uint8_t address, bool notify);

int calls_inside_callback();
int callbacks_run();
int register_flags();
bool registered();
bool context_alive();
std::vector<int> claimed_interfaces();
std::vector<int> cleared_endpoints();

}  // namespace fake_libusb
