// How an opened device becomes a scanner object: the creator of its
// supported-device row, else the product-id groups of the edition data.
#pragma once

#include <cstdint>

#include "edition.h"
#include "kx_scanner.h"

class usb_io;

// (device name, opened device, object out) -> the new object, also stored
// through the out-pointer; null when none could be made.
using scanner_creator = kx_scanner* (*)(const char* name, usb_io* io, kx_scanner** out);

// Makes the object of a device of the given row; null when neither the
// row's creator nor the product-id rule yields one.
kx_scanner* create_scanner(const kx::edition::supported_device& row, const char* name, usb_io* io,
                           kx_scanner** out);

// Replaces every creator and the product-id rule by one function (tests
// bring their own scanner objects); null restores the built-in ones.
void set_scanner_creator_override(scanner_creator creator);
