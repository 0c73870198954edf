// The settings interface library's list of TWAIN sources.
#pragma once

#include <twain/twain_types.h>

#include <string>
#include <vector>

#include "KxTwain.h"

namespace kx::twainuser {

// Shows the list with the remembered source preselected and waits until it
// closes; chosen is all zero when the user cancelled or no list can be shown.
void choose_from_source_list(const std::vector<Twpp::TW_IDENTITY>& sources, const std::string& remembered,
                             KxTwainWindow parent, Twpp::TW_IDENTITY& chosen);

}  // namespace kx::twainuser
