// Reading the uninstall entries and the helpers' settings from the registry stand-in.
#include "uninstall_entry.h"

#include <cstdio>

#include "edition.h"

namespace kx::installer {
namespace {

// Looks up single registry values and returns them as strings. The getters differ only in the key
// they build and share read_value() for the lookup itself. load_trusted_values() fills a snapshot
// that can then be passed to them.
const char* const uninstall_root =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string read_value(const kx::registry::snapshot& values, const std::string& key, const std::string& name) {
    std::string value;
    // Every status but ok becomes an empty string, so callers cannot tell a missing value from a
    // stored empty one.
    if (values.get_string(key, name, value) != kx::registry::status::ok) {
        return "";
    }
    return value;
}

}  // namespace

std::string get_install_location(const kx::registry::snapshot& values, const std::string& entry) {
    // uninstall_root ends in a backslash, so the entry name is appended directly.
    return read_value(values, uninstall_root + entry, "InstallLocation");
}

std::string get_uninstall_string(const kx::registry::snapshot& values, const std::string& entry) {
    return read_value(values, uninstall_root + entry, "UninstallString");
}

std::string get_edition_setting(const kx::registry::snapshot& values, const std::string& name) {
    return read_value(values, std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kx::edition::registry_key, name);
}

bool load_trusted_values(kx::registry::snapshot& values) {
    std::string why;
    if (!values.load_trusted(why)) {
        std::fprintf(stderr, "PriorSweep: not using the registry file: %s\n", why.c_str());
        return false;
    }
    return true;
}

}  // namespace kx::installer
