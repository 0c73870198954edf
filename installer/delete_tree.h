// Removing a folder with everything in it, never following symbolic links.
#pragma once

#include <string>

namespace kx::installer {

// Removes path and everything below it. Nothing happens for an empty path or
// one that does not exist. Refused (false, nothing removed): relative paths,
// "." or ".." parts, paths of fewer than two parts ("/", "/opt"), and paths
// whose folders (every parent, and the folder itself) are not real folders of
// root or this user that nobody else may write. Below the folder everything
// is reached through open folders, never by a path name, so another user who
// owns a folder inside cannot steer the removal elsewhere by swapping a
// folder for a link; links are removed as links, their targets stay, and
// file systems mounted inside stay. Entries that cannot be removed stay, and
// true is still answered: such failures are not reported.
bool delete_tree(const std::string& path);

// Removes one file (or link) by the same rules for its folders; true when it
// is gone or was never there.
bool delete_file(const std::string& path);

}  // namespace kx::installer
