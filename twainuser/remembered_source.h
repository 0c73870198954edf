// The source chosen last: value "source" of section "twain" in the base library's "config.ini".
#pragma once

#include <string>

namespace kx::twainuser {

std::string remembered_source();
// A failed write does not fail what chose the source.
void remember_source(const std::string& product_name);

}  // namespace kx::twainuser
