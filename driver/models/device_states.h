// The device states of the Brelo and Cindra status answers as driver
// statuses; both families' tables live side by side in one file.
#pragma once

#include <cstdint>

namespace brelo {
// The answer to command::status as a driver status; 0 for an image or
// nothing to report.
int status_of_state(int32_t state);
}  // namespace brelo

namespace cindra {
// The answer to command::status as a driver status; SCANNER_ERR_NO_DATA
// for nothing to report.
int status_of_state(uint32_t state);
}  // namespace cindra
