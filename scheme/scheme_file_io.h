// File access of the scheme files.
#pragma once

#include <cstddef>
#include <string>

namespace gb {

// The largest scheme file read: far above any store of real schemes (a
// custom tone table takes about 3.5 kB), far below what would stall a load.
constexpr size_t max_scheme_file_bytes = size_t(8) << 20;

// Reads a whole regular file of at most max_scheme_file_bytes; false when it
// cannot be opened, is not a regular file (a FIFO would block the caller) or
// is larger (both logged). With no_follow a symbolic link as the last
// component is refused.
bool read_whole_file(const std::string& path, std::string& out, bool no_follow = false);

// Writes through a temporary file in the same folder and a rename, so a
// reader sees the old file or the new one, never a part. 0 or the errno.
int write_file_atomic(const std::string& path, const std::string& data);

// The folder of a path, up to and including its last "/" or "\\"; empty when none.
std::string folder_of(const std::string& path);

}  // namespace gb
