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

// Whether commands and paths read from the registry stand-in may be used: its
// file must belong to root or to this user and must not be writable by group
// or others (anyone who can write it could otherwise make an installer running
// as root start any program or delete any folder). A missing file holds
// nothing to run and counts as trusted. On refusal, why says what is wrong.
bool registry_file_trusted(std::string& why);

}  // namespace kx::installer
