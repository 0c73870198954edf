// Removing a folder with everything in it, never following symbolic links.
#pragma once

#include <string>

namespace kx::installer {

// Removes path and everything below it. Nothing happens for an empty path or
// one that does not exist. Refused (false, nothing removed): relative paths,
// "." or ".." parts, and paths of fewer than two parts ("/", "/opt").
// Symbolic links are removed as links; their targets stay. Entries that cannot
// be removed stay, and true is still answered: failures are not reported.
bool delete_tree(const std::string& path);

}  // namespace kx::installer
