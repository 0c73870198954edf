// Finding the data sources: *.ds files in the folders of $TWAIN_DS_PATH.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <twain/twain_types.h>

namespace twaindsm {

struct source_file {
  std::string path;
  Twpp::TW_IDENTITY identity;  // as the source reported it, Id assigned by the manager
};

// Loads every source file found, asks it for its identity with a null origin
// and the Id that next_id gives preset, and unloads it again. Files that do
// not load or do not answer are left out. Sorted by path.
std::vector<source_file> find_sources(const std::function<Twpp::TW_UINT32()>& next_id);

}  // namespace twaindsm
