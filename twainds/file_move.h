// Moving a file to the application's name, also across filesystems.
#pragma once

#include <string>

// 0 when moved (or source and target are the same file), else an errno value;
// on failure the source stays where it was.
int moveFile(const std::string& source, const std::string& target);
