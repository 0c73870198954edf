// Scanning the source folders and probing each source's identity.
#include "source_list.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "dsm_log.h"

namespace twaindsm {

namespace {

// Finds the installed sources by splitting a colon-separated folder list, walking each folder
// recursively for .ds files, and loading each file just long enough to ask its identity. A folder
// that cannot be opened, or a file that does not load or answer, is skipped, so the result may be
// empty. An unset or empty variable selects the built-in list.
std::vector<std::string> source_folders() {
  const char* variable = getenv("TWAIN_DS_PATH");
  const std::string list = variable && *variable ? variable : KX_TWAIN_DS_DEFAULT;
  std::vector<std::string> folders;
  size_t start = 0;
  // For "/a::/b" (size 6) end is 2, 3, then 6: "/a" is kept, the empty piece dropped, "/b" kept,
  // and start becomes 7, which ends the loop.
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    if (end > start) folders.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

std::vector<std::string> source_paths() {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  for (const std::string& folder : source_folders()) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error) continue;
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (error) break;
      if (it->path().extension() == ".ds" && it->is_regular_file(error)) paths.push_back(it->path().string());
    }
  }
  // Sorting fixes the order in which sources are numbered and listed, and puts equal paths side by
  // side, as unique needs; overlapping folders such as "/a:/a/b" yield the same path twice.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

}  // namespace

std::vector<source_file> find_sources(const std::function<Twpp::TW_UINT32()>& next_id) {
  std::vector<source_file> found;
  for (const std::string& path : source_paths()) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      log_line("source %s does not load: %s", path.c_str(), dlerror());
      continue;
    }
    auto entry = reinterpret_cast<Twpp::DSENTRYPROC>(dlsym(module, "DS_Entry"));
    source_file file{path, {}};
    // The manager's next_id takes table_lock, so the caller must not hold it. A source that then
    // gives no identity still uses up its Id, leaving a gap.
    const Twpp::TW_UINT32 id = next_id();
    file.identity.Id = id;
    const bool answered =
        entry && entry(nullptr, Twpp::DG_CONTROL, Twpp::DAT_IDENTITY, Twpp::MSG_GET, &file.identity) ==
                     Twpp::TWRC_SUCCESS;
    // The identity was written into file, not into the module, so it outlives the unload.
    dlclose(module);
    file.identity.Id = id;  // the manager's Id, whatever the source wrote
    log_line("source %s: %s, Id %u", path.c_str(), answered ? file.identity.ProductName : "no identity",
             file.identity.Id);
    if (answered) found.push_back(file);
  }
  return found;
}

}  // namespace twaindsm
