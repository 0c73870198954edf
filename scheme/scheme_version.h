// Names and numbers fixed by the scheme file format.
#pragma once

namespace gb {

// Written as "%u.%u"; a file of another version keeps its own when saved again.
inline constexpr unsigned scheme_version_major = 4;
inline constexpr unsigned scheme_version_minor = 51;
// The default scheme's name, "默认设置" in UTF-8.
inline constexpr const char* default_scheme_title = "\xE9\xBB\x98\xE8\xAE\xA4\xE8\xAE\xBE\xE7\xBD\xAE";
// Result of a text that is not JSON, and of a save without target.
inline constexpr int scheme_err_invalid = 22;

const char* scheme_version_text();

}  // namespace gb
