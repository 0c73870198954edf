// Fixed option ids: the numbers by which the settings interface and the TWAIN
// side address options and device information without their names.
#pragma once

#include <string>

// The fixed id of an option name, 0 for names without one.
int fixed_id_of_name(const std::string& name);

// The key and value size of a device-information id; null for other ids.
struct device_info {
  const char* key;
  int size;
};
const device_info* device_info_key(unsigned id);
