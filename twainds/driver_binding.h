// The binding of the SANE library: found through the registry's DriverPath64,
// loaded once for all source instances of the process.
#pragma once

#include <string>

#include "sane_invoker.h"

// Opens the device's driver object under the binding's lock, which keeps
// one instance's failed open from unloading the library while another
// instance is inside it. Binds the library first when no instance has
// (reporting a failure in the message box); false when it cannot be bound.
// Otherwise status is open_scanner's answer: on 0 the instance holds the
// binding, on a failure (logged) the library is unloaded when no instance
// holds it.
bool openBoundScanner(int id, ISaneInvoker** scanner, int& status);
// The instance that released its driver object gives its hold back; the
// library is stopped and unloaded when no instance holds it any more.
void releaseDriverHold();
// is_scanner_online of the bound library; false when none is bound.
bool boundScannerOnline(int id);

// The registry value; path_text receives "Software\<key>\DriverPath64".
std::string readDriverPath(std::string* path_text);

// The edition's device id for the source (every product of the brand).
int editionDeviceId();

// The message box, modal: the settings library's when there is a display to
// show it on, else a line on stderr; a log line in any case.
void showMessageBox(const char* caption, const char* text);
