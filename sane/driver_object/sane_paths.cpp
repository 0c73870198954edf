// The per-user data folders of the library and the running program's path and name.
#include "sane_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "edition.h"

namespace {

// Finds the user's data home from the environment, falling back on the password database, builds
// the product folder beneath it, and reads the running program's path from /proc.
std::string data_home() {
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : "";
  }
  return std::string(home) + "/.local/share";
}

}  // namespace

std::string layer_data_folder() {
  const std::string folder = data_home() + "/" + kx::edition::product_folder_word + "/";
  // mkdir makes one level only, so each prefix is tried in turn: /home, /home/u and so on. Its
  // result is ignored, as most levels already exist. The trailing slash brings the last folder in.
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
    mkdir(folder.substr(0, slash).c_str(), 0700);
  return folder;
}

std::string program_path() {
  char path[PATH_MAX];
  // readlink writes no terminator, so the count alone sets the string's length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string program_file_name() {
  const std::string path = program_path();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
