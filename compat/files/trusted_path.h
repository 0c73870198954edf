// Reaching files through folders nobody else can change: what a program that
// runs as root may read, start or delete without another user choosing it.
#pragma once

#include <sys/stat.h>

#include <string>

namespace kx::files {

// Whether an opened file or folder belongs to root or to this user and is
// not writable by group or others. A folder of root's with the sticky bit
// (as /tmp) also passes when sticky_ok is set: others may add entries there
// but never rename or remove ours.
bool trusted_owner(const struct stat& st, bool sticky_ok, const std::string& what, std::string& why);

// Opens the folder holding the last part of `path` (absolute, no "." or ".."
// parts), one part at a time from "/", never following a symbolic link, each
// folder on the way checked with trusted_owner (sticky folders allowed).
// Answers the folder's descriptor (the caller closes it) and the last part;
// -1 with why set, and errno ENOENT when a folder on the way is missing.
int open_trusted_parent(const std::string& path, std::string& last, std::string& why);

// Whether `path` may be started: the file it names (links resolved) is a
// regular executable file, and it and every folder of its resolved path pass
// the checks above, so nobody else can change what runs between this check
// and the start. resolved is the path to start.
bool trusted_program(const std::string& path, std::string& resolved, std::string& why);

}  // namespace kx::files
