// Reading the uninstall entries and the helpers' settings from the registry stand-in.
#pragma once

#include <string>

#include "registry.h"

namespace kx::installer {

// "InstallLocation" of an uninstall entry (a key under the machine's
// ...\CurrentVersion\Uninstall key); "" when the key or value is missing.
std::string get_install_location(const kx::registry::snapshot& values, const std::string& entry);
// "UninstallString" of an entry; "" when missing.
std::string get_uninstall_string(const kx::registry::snapshot& values, const std::string& entry);

// A value of the edition's own key (HKEY_LOCAL_MACHINE\SOFTWARE\<edition
// key>): the helpers' settings; "" when missing.
std::string get_edition_setting(const kx::registry::snapshot& values, const std::string& name);

// Reads the registry file for PriorSweep, whose values decide what runs and
// what is removed as root: only a file nobody else can have written (see
// kx::registry::snapshot::load_trusted). False, with a message, when refused.
bool load_trusted_values(kx::registry::snapshot& values);

}  // namespace kx::installer
