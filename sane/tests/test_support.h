// Small helpers shared by the SANE library's tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace sane_test {

// The folder of the running test program, ending with '/': the libraries
// under test are built beside it.
inline std::string program_folder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  const std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
  return exe.substr(0, exe.rfind('/') + 1);
}

// A fresh folder of the test's own under the test root, ending with '/'.
inline std::string fresh_folder(const std::string& name) {
  const char* root = getenv("KX_TEST_ROOT");
  std::string folder = std::string(root ? root : "/tmp") + "/" + name + "/";
  std::string command = "rm -rf '" + folder + "'";
  if (system(command.c_str()) != 0) return folder;
  mkdir(folder.c_str(), 0700);
  return folder;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Standard output of a shell command.
inline std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The lines in which the library tells a frontend's user of a fault.
inline int told_faults(const std::string& output) {
  int lines = 0;
  for (size_t at = 0; (at = output.find("rysane: ", at)) != std::string::npos; at += 8)
    if (at == 0 || output[at - 1] == '\n') ++lines;
  return lines;
}

}  // namespace sane_test
