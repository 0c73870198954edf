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

// The same, read only from a registry file nobody else can have written
// (kx::registry::snapshot::load_trusted); false with why when refused.
bool read_trusted_application_path(const std::string& app, const std::string& oem, std::string& path,
                                   std::string& why);

// Whether a process runs the given program (whole path, ignoring case).
bool program_runs(const std::string& path);

// Starts the program detached, without a shell and without arguments, when
// nobody else can change it or a folder of its path
// (kx::files::trusted_program). False with why when it may not or could not
// be started.
bool start_program(const std::string& path, std::string& why);

}  // namespace kx::version
