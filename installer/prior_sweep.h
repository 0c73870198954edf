// PriorSweep: removes an older InstallShield / Windows Installer installation of the edition.
#pragma once

#include <string>

namespace kx::installer {

// Exit codes: 0 done or nothing to do, 1 a removal failed (or the registry
// stand-in cannot be trusted), 2 the edition's program is running.
int prior_sweep(const std::string& command_line);

}  // namespace kx::installer
