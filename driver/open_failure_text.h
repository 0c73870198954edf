// The failure text of the last failed open of a device ("held by process
// ..."), which describes SCANNER_ERR_OPENED_BY_OTHER_PROCESS; the device
// manager keeps it up to date.
#pragma once

#include <string>

void set_open_failure_text(const std::string& text);
std::string get_open_failure_text();
