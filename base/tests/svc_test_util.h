#ifndef KXBASE_SVC_TEST_UTIL_H
#define KXBASE_SVC_TEST_UTIL_H

#include <string>

namespace kxtest {

// Runs a shell command, feeding it `input`, and answers its standard output.
std::string run(const std::string& command, const std::string& input = "");

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);

// Whether `text` has the given shape: "#" stands for a decimal digit, "%" for an
// upper-case and "~" for a lower-case hexadecimal digit, anything else for itself.
bool matchesShape(const std::string& text, const std::string& shape);

// The running test program's file and folder (with its "/"), where the probe
// program and the test libraries are built too.
std::string selfPath();
std::string binFolder();

// A fresh folder under the test's root folder.
std::string freshFolder(const std::string& name);

}  // namespace kxtest

#endif
