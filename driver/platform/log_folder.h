// Folders that may hold the driver's log.
#pragma once

#include <string>

// A folder that exists or could be made (one level).
bool usable_log_folder(const std::string& folder);
// The same in a folder shared with other users (the temporary folder): made
// private (0700), never a symbolic link that could send the log elsewhere,
// and only a folder of this user.
bool usable_private_log_folder(const std::string& folder);
