// Reads one value of an INI-style settings file the way the Windows function
// GetPrivateProfileString does, so that every library that shares a settings
// file ("debug.cfg") sees the same values.
#pragma once

#include <cstddef>
#include <string>

namespace kx::profile {

// The value of `key` in `[section]` of `file`, or `fallback` when the file,
// the section or the key is missing.
//  - Section and key names are compared without regard to ASCII case.
//  - Blanks around section names, keys and values are ignored.
//  - A value enclosed in a matching pair of quotes (' or ") loses them.
//  - Only the first section of a name is searched; the first key in it wins.
//  - Lines starting with ';' are comments; lines without '=' hold no value.
//  - The result is cut to `max_chars` bytes (the Windows callers' buffers
//    hold 259 characters and the terminating zero).
std::string read_string(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& fallback = std::string(), std::size_t max_chars = 259);

}  // namespace kx::profile
