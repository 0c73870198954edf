// Driver statuses without a SCANNER_ERR_* name, shared by the families and
// the end of a scan: the language library gives their end texts.
#pragma once

inline constexpr int status_firmware_refused = 0xDE14;     // the device refused a firmware file
inline constexpr int status_calibration_done = 0xDE15;     // flat-field calibration has ended
inline constexpr int status_calibration_message = 0xDE16;  // a calibration message is waiting
inline constexpr int status_distortion_failed = 0xDE17;    // a distortion test failed
