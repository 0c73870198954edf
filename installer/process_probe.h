// Whether an edition's program runs from its installation folder.
#pragma once

#include <string>

namespace kx::installer {

// True when a process's program has the file name program_file (ignoring
// case) and its lower-case path contains the lower-case location. An empty
// location means not running; a process whose program cannot be read (another
// user's, when not root) counts as not running.
bool is_program_running_at(const std::string& location, const std::string& program_file);

}  // namespace kx::installer
