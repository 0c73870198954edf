// Files and folders of the scheme tests.
#pragma once

#include <string>
#include <vector>

namespace scheme_test {

// A fresh folder of its own for one test, under the test run's root.
std::string fresh_folder(const std::string& name);
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool exists(const std::string& path);
// Every file below a folder, as paths relative to it, sorted.
std::vector<std::string> files_below(const std::string& folder);
// Runs a shell command and gives its standard output; status in *status.
std::string run(const std::string& command, int* status = nullptr);

}  // namespace scheme_test
