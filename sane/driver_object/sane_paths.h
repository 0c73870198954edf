// Per-user folders of the SANE library: the edition's folder in the local
// application-data folder ($XDG_DATA_HOME, else ~/.local/share), the same
// one the driver uses.
#pragma once

#include <string>

// "<data home>/DornellScan/", made (mode 0700) when missing.
std::string layer_data_folder();
// The running program's full path and its file name.
std::string program_path();
std::string program_file_name();
