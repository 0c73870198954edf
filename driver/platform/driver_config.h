// The driver's one configuration file, "debug.cfg" in the "config" folder of
// the data folder. Its path is set when the log is set up; before that every
// key reads as empty, which is every key's default.
#pragma once

#include <string>

void set_config_file(const std::string& path);
std::string config_file();
// The key's text (at most 259 characters), empty when missing.
std::string read_config_value(const char* section, const char* key);
