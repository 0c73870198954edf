// The driver's folders and files: program, driver folder, data, log and temporary folders.
#include "driver_paths.h"

#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "edition.h"
#include "private_profile.h"

namespace {

// A plain array: it must survive static destruction for the unload step.
char driver_module_path[PATH_MAX];

// The unsigned char parameter matters: tolower() is undefined for negative values other than EOF,
// which bytes above 127 would become where char is signed.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string file_name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string exe_file() {
  char path[PATH_MAX];
  // readlink() doesn't terminate the text, so the string is built from the returned length; a
  // failure gives an empty string.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The local application-data folder of the user. Unlike its Windows
// counterpart it may be missing on a fresh account: it is then made, private
// to the user as the XDG rules ask.
std::string local_app_data() {
  std::string folder;
  const char* xdg = getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, and the home folder is used instead.
  if (xdg && xdg[0] == '/') {
    folder = xdg;
  } else {
    const char* home = getenv("HOME");
    // Without HOME, the folder comes from the user's password entry.
    if (!home || !*home) {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : "";
    }
    folder = std::string(home) + "/.local/share";
  }
  // Makes each level in turn: for "/home/u/.local/share" first "/home", then "/home/u", and so on.
  // The last round finds no slash, so substr() yields the whole path. Levels that exist make
  // mkdir() fail, which is harmless.
  for (size_t slash = 0; slash != std::string::npos;) {
    slash = folder.find('/', slash + 1);
    mkdir(folder.substr(0, slash).c_str(), 0700);
  }
  return folder;
}

}  // namespace

void get_exe_path(std::string* folder, std::string* name) {
  const std::string path = exe_file();
  const auto slash = path.rfind('/');
  if (folder) *folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
  if (name) *name = file_name_of(path);
}

// Finds a loaded module whose file name contains the given text, ignoring case; folder names don't
// count. The first match in load order wins, and the result is empty when nothing matches.
std::string get_module_path(const std::string& name) {
  struct search {
    std::string wanted;
    std::string found;
  } s{lower(name), std::string()};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto* s = static_cast<search*>(data);
        // The main program is listed without a name.
        const std::string path =
            info->dlpi_name && *info->dlpi_name ? std::string(info->dlpi_name) : exe_file();
        if (lower(file_name_of(path)).find(s->wanted) == std::string::npos) return 0;
        s->found = path;
        // A nonzero result ends the walk.
        return 1;
      },
      &s);
  return s.found;
}

std::string find_local_data_path(const std::string& driver_folder) {
  std::string base;
  if (!driver_folder.empty())
    base = kx::profile::read_string(driver_folder + "first.cfg", "constraints", "local_data_path");
  // The product folder's name is appended directly to the base, so a configured path needs its own
  // trailing slash, like the one added here.
  if (base.empty()) base = local_app_data() + "/";
  const std::string folder = base + kx::edition::product_folder_word;
  mkdir(folder.c_str(), 0755);
  return folder;
}

const std::string& get_local_data_path() {
  // Worked out once, at the first call, so the driver module path must be set before then; later
  // changes don't move the data folder. The string is never freed and stays valid during static
  // destruction.
  static const std::string* folder = new std::string(find_local_data_path(get_driver_folder()));
  return *folder;
}

std::string get_temp_path() {
  const char* tmp = getenv("TMPDIR");
  // An empty TMPDIR counts as unset. Trailing slashes are dropped, so "/var/tmp//" becomes
  // "/var/tmp", while "/" alone is kept.
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

void set_driver_module_path(const char* path) {
  if (!path) {
    driver_module_path[0] = '\0';
    return;
  }
  strncpy(driver_module_path, path, sizeof(driver_module_path) - 1);
  // strncpy() leaves no terminator when the path fills the array; a longer path is cut off.
  driver_module_path[sizeof(driver_module_path) - 1] = '\0';
}

std::string get_driver_module_path() { return driver_module_path; }

std::string get_driver_folder() {
  const std::string path = driver_module_path;
  const auto slash = path.rfind('/');
  // Keeps the trailing slash, so callers append a file name directly: "/opt/x/libscanner.so" gives
  // "/opt/x/". A path without a slash gives an empty result, which callers take as no known
  // folder.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
