// Folders and files the driver works with. Folders are written with "/";
// only the driver folder ends with one.
#pragma once

#include <string>

// The host program's folder and file name (either may be null).
void get_exe_path(std::string* folder, std::string* name);
// Full path of the first loaded module whose lower-cased file name contains
// the lower-cased `name`; empty when none.
std::string get_module_path(const std::string& name);
// The per-user data folder: the base from "local_data_path" of section
// "constraints" in "first.cfg" of the driver folder (used as written), else
// the local application-data folder and "/"; then the product folder word.
// Worked out once per process, and created when missing.
const std::string& get_local_data_path();
// The same, worked out anew for a given driver folder.
std::string find_local_data_path(const std::string& driver_folder);
// The temporary folder, without a trailing "/".
std::string get_temp_path();

// The driver library's own file, stored by the load-time step.
void set_driver_module_path(const char* path);
std::string get_driver_module_path();
// The folder of the driver library's file, with a trailing "/".
std::string get_driver_folder();
