// The manager's own selection of a source: the settings library's TWAIN
// source list, shown when there is a display to show it on.
#pragma once

#include <string>
#include <vector>

#include <twain/twain_types.h>

namespace twaindsm {

enum class choice {
  chosen,     // the user picked *chosen
  cancelled,  // the list was shown and closed without a pick
  no_list,    // no display, or no settings library beside the manager
};

// Shows the list modally on the calling thread, default_name preselected.
choice choose_source(const std::vector<Twpp::TW_IDENTITY>& sources, const std::string& default_name,
                     Twpp::TW_MEMREF parent, Twpp::TW_IDENTITY& chosen);

}  // namespace twaindsm
