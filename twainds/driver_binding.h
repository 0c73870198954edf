// The binding of the SANE library: found through the registry's DriverPath64,
// loaded once for all source instances of the process.
#pragma once

#include <string>

#include "sane_invoker.h"

// The entry points while bound; null otherwise.
struct DriverBinding {
  sane_binding_initialize initialize = nullptr;
  sane_binding_open_scanner open_scanner = nullptr;
  sane_binding_is_scanner_online is_scanner_online = nullptr;
  sane_binding_uninitialize uninitialize = nullptr;
  sane_binding_log_info log_info = nullptr;
};
const DriverBinding& driverBinding();

// Reads the folder, loads the library, resolves the entry points and starts
// it; true when initialize answered 0. Reports a failure in the message box.
bool bindDriver();
bool isDriverBound();
// The instance that held a driver object gives its hold back; the library is
// stopped and unloaded when no instance holds it any more.
void unbindDriver(bool releaseHold);
void addDriverHold();

// The registry value; path_text receives "Software\<key>\DriverPath64".
std::string readDriverPath(std::string* path_text);

// The edition's device id for the source (every product of the brand).
int editionDeviceId();

// The message box, modal: the settings library's when there is a display to
// show it on, else a line on stderr; a log line in any case.
void showMessageBox(const char* caption, const char* text);
