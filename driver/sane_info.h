// The calling front end's module name and version, given before initialising.
#pragma once

#include <string>

struct sane_info {
  std::string name;
  std::string version;
};

sane_info get_sane_info();
