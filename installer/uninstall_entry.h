// Reading the uninstall entries and the helpers' settings from the registry stand-in.
#pragma once

#include <string>

namespace kx::installer {

// "InstallLocation" of an uninstall entry (a key under the machine's
// ...\CurrentVersion\Uninstall key); "" when the key or value is missing.
std::string get_install_location(const std::string& entry);
// "UninstallString" of an entry; "" when missing.
std::string get_uninstall_string(const std::string& entry);

// A value of the edition's own key (HKEY_LOCAL_MACHINE\SOFTWARE\<edition
// key>): the helpers' settings; "" when missing.
std::string get_edition_setting(const std::string& name);

}  // namespace kx::installer
