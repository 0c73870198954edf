// FreshProbe: whether the installed edition's program runs from its installation folder.
#pragma once

#include <string>

namespace kx::installer {

// Exit codes: 2 the program runs from its installation folder, 0 otherwise.
int fresh_probe(const std::string& command_line);

}  // namespace kx::installer
