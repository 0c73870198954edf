// Reading a file the system reads whole (settings, schemes, the registry):
// only a regular file is read, never a FIFO or a device node in its place,
// and never more than a cap the caller names.
#pragma once

#include <cstddef>
#include <string>

namespace kx::files {

enum class read_status {
  ok,
  missing,      // no such file (or a folder of its path is missing)
  not_regular,  // a FIFO, device node, socket or folder stands there
  too_large,    // larger than the cap
  failed,       // it could not be opened or read (errno says why)
};

// A short English text for logs.
const char* read_status_text(read_status s);

// Opens `path` for reading without blocking (a FIFO would block the caller at
// open), checks that it is a regular file of at most max_bytes, and gives the
// descriptor in blocking mode. With no_follow a symbolic link as the last
// component is refused (as not_regular). The caller closes fd.
read_status open_regular(const std::string& path, std::size_t max_bytes, int& fd,
                         bool no_follow = false);

// The same for `name` inside the open folder `folder`, never following a
// symbolic link there.
read_status open_regular_at(int folder, const std::string& name, std::size_t max_bytes, int& fd);

// The rest of an open file into out (unchanged on failure), at most max_bytes
// however much it grows while it is read; fd stays open.
read_status read_opened(int fd, std::size_t max_bytes, std::string& out);

// The whole file into out (unchanged on failure).
read_status read_regular(const std::string& path, std::size_t max_bytes, std::string& out,
                         bool no_follow = false);

}  // namespace kx::files
