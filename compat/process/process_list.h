// The programs of the running processes, read from /proc: the snapshot of processes Linux offers.
#pragma once

#include <string>
#include <vector>

namespace kx::process {

// The full path of each running process's program that this user may read
// (another user's process, when not root, is left out). A program that was
// replaced or deleted while it runs is still given by its path.
std::vector<std::string> running_programs();

}  // namespace kx::process
