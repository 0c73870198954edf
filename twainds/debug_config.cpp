// Reading "debug.cfg" and naming the host program.
#include "debug_config.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>

#include "edition.h"
#include "private_profile.h"

// Finds debug.cfg through the first environment variable that is set and not empty, else beside
// the module containing this function, and reads integers from it. The path is worked out anew at
// each read, so nothing is cached. The host program is named from the /proc link and compared
// without regard to case.
std::string debugCfgPath() {
  const std::string tail = std::string("/") + kx::edition::product_folder_word + "/config/debug.cfg";
  if (const char* local = getenv("LOCALAPPDATA"); local && *local) return local + tail;
  if (const char* data = getenv("XDG_DATA_HOME"); data && *data) return data + tail;
  if (const char* home = getenv("HOME"); home && *home) return std::string(home) + "/.local/share" + tail;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&debugCfgPath), &info) && info.dli_fname) {
    const std::string file = info.dli_fname;
    return file.substr(0, file.rfind('/') + 1) + "debug.cfg";
  }
  return {};
}

int readDebugCfgInt(const char* key, int fallback) {
  const std::string path = debugCfgPath();
  if (path.empty()) return fallback;
  // Byte 1 as the fallback text tells a missing key from one with an empty text, which strtol
  // turns into 0.
  const std::string absent = "\x01";
  const std::string text = kx::profile::read_string(path, "twain-app", key, absent);
  if (text == absent) return fallback;
  return static_cast<int>(strtol(text.c_str(), nullptr, 10));
}

std::string hostProgramName() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return {};
  const std::string exe(path, static_cast<size_t>(n));
  return exe.substr(exe.rfind('/') + 1);
}

bool hostProgramIs(const std::string& windowsName) {
  const std::string host = hostProgramName();
  // Cuts a four-character extension, so callers must pass names ending in one; "Host.exe" also
  // matches a program called "host".
  const std::string bare = windowsName.substr(0, windowsName.size() - 4);
  return strcasecmp(host.c_str(), windowsName.c_str()) == 0 || strcasecmp(host.c_str(), bare.c_str()) == 0;
}
