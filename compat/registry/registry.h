// The registry stand-in: values under Windows-style key paths such as
// "HKEY_LOCAL_MACHINE\SOFTWARE\DornellScan" or an uninstall key, kept in one
// INI-style file: $KX_REGISTRY_FILE, else /etc/xdg/<product folder>/registry.ini.
//
// Key paths and value names compare without regard to ASCII case, as on
// Windows; an empty value name is the key's default value. A missing file,
// key or value answers not_found; a file with lines it cannot read still
// gives the values it can, and keeps those lines when it is rewritten. Every
// write replaces the file at once (temporary file, then rename).
#pragma once

#include <cstdint>
#include <string>

namespace kx::registry {

enum class status {
    ok,
    not_found,     // no such file, key or value
    wrong_type,    // the value is there but of the other type
    bad_argument,  // empty key path, or a name or text the file cannot hold
    io_error,      // the file could not be read or replaced
};

const char* status_name(status s);

// The file in use now (the variable is read at every call).
std::string file_path();

status get_string(const std::string& key, const std::string& name, std::string& value);
status get_dword(const std::string& key, const std::string& name, uint32_t& value);

status set_string(const std::string& key, const std::string& name, const std::string& value);
status set_dword(const std::string& key, const std::string& name, uint32_t value);

status delete_value(const std::string& key, const std::string& name);
// Removes the key with all its values and subkeys.
status delete_key(const std::string& key);

// The file's values as read at one moment, for a caller that takes several
// values of one state of the file, or values that decide what a program
// starts or removes.
class snapshot {
public:
    // Reads the file as it is now; a missing file holds nothing (ok).
    status load();

    // Reads the file only when its values may decide what a program running
    // as root starts or removes: the file is opened once without following a
    // symbolic link, through folders that are each a real folder of root or
    // this user that nobody else may write, and the open file must belong to
    // root or this user and must not be writable by group or others; the
    // values then come from that one read, so nobody can swap the file
    // between the check and the read. A missing file holds nothing and
    // counts as trusted. On refusal (false) nothing is held and why says
    // what is wrong.
    bool load_trusted(std::string& why);

    status get_string(const std::string& key, const std::string& name, std::string& value) const;

private:
    std::string text_;
};

}  // namespace kx::registry
