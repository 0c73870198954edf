// What the registry stand-in says about the installed edition: its version and its program.
#pragma once

#include <string>

namespace kx::version {

// The key of the edition named by an OEM text (exact, case-sensitive match).
std::string edition_key(const std::string& oem);

// "AppVersion" of the edition's key when app is "Scanner", else "0.0.0.0".
std::string read_installed_version(const std::string& app, const std::string& oem);

// "Application" of the edition's key when app is "Scanner", else "".
std::string read_application_path(const std::string& app, const std::string& oem);

// Whether a process runs the given program (whole path, ignoring case).
bool program_runs(const std::string& path);

// Starts the program detached, without a shell and without arguments.
// False when it could not be started.
bool start_program(const std::string& path);

}  // namespace kx::version
