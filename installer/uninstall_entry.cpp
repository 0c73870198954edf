// Reading the uninstall entries and the helpers' settings from the registry stand-in.
#include "uninstall_entry.h"

#include "edition.h"
#include "registry.h"

namespace kx::installer {
namespace {

const char* const uninstall_root =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string read_value(const std::string& key, const std::string& name) {
    std::string value;
    if (kx::registry::get_string(key, name, value) != kx::registry::status::ok) {
        return "";
    }
    return value;
}

}  // namespace

std::string get_install_location(const std::string& entry) {
    return read_value(uninstall_root + entry, "InstallLocation");
}

std::string get_uninstall_string(const std::string& entry) {
    return read_value(uninstall_root + entry, "UninstallString");
}

std::string get_edition_setting(const std::string& name) {
    return read_value(std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kx::edition::registry_key, name);
}

}  // namespace kx::installer
