// Who the library is: its name (handed to the driver) and its folder, taken
// when the library is loaded.
#pragma once

#include <string>

// "rysane" until the library is loaded, then the file name without its
// ".so..." part ("libsane-rysane").
const std::string& module_name();
// The library's folder ending with "/"; empty until loaded.
const std::string& module_folder();
// Splits a library path into folder and name; used once at load.
void set_module_identity(const std::string& path);
