// What plain SANE frontends (scanimage, simple-scan) expect beside the driver's own options.
//
// On devices opened without an event callback (plain frontends; the TWAIN
// side never sees any of this):
// - the device record names the brand, the model and "sheetfed scanner";
// - "mode" offers SANE's standard values Color, Gray and Lineart in place of
//   the driver's texts for them (which it still takes), other values as the
//   driver gives them;
// - the scan-area corners tl-x, tl-y, br-x and br-y are always settable: a
//   value set while the custom area is off switches it on.
// The option "source" (ADF Front, ADF Duplex) is one of the added options.
#pragma once

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <string>

#include "kx_scanner.h"
#include "option_descriptors.h"

// The record's vendor, model and type as frontends show them.
void conventional_device_texts(scanner_info* device);

// The option whose values have standard names.
bool has_standard_values(const std::string& option_name);
// Replaces the driver's texts in the descriptor's list by their standard names.
void use_standard_values(descriptor_record* record);
// The standard name of a driver text, or the text itself.
std::string to_standard_value(const std::string& driver_text);
// The driver's text for a standard name, or the text itself.
std::string to_driver_value(const std::string& frontend_text);

// The corners of the custom scan area.
bool is_area_corner(const std::string& option_name);
