// The running program's path, folder and name, from /proc/self/exe.
#include "program_path.h"

#include <unistd.h>

#include <climits>

#include "text_out.h"

namespace kxbase {

// The path is read afresh from the link on each call, and folder and name are both cut from it at
// the last separator, so both come back empty when the link cannot be read.
std::string programPath() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  return std::string(path, static_cast<size_t>(n));
}

std::string programFolder() {
  const std::string path = programPath();
  const auto pos = lastSeparator(path);
  return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string programName() {
  const std::string path = programPath();
  const auto pos = lastSeparator(path);
  if (pos == std::string::npos) return {};
  std::string name = path.substr(pos + 1);
  // Only the last extension goes: "my.probe.bin" gives "my.probe".
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace kxbase
