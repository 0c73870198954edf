// The folder exports: configuration, log, documents and temporary folders, module and process names, uuids.
#include <dlfcn.h>
#include <link.h>
#include <sys/random.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "KxBase.h"
#include "program_path.h"
#include "text_out.h"

using kxbase::copyOut;
using kxbase::withTrailingSeparator;

namespace {

// An unset variable and one set to nothing both come back empty, so the callers need a single
// test.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The roaming per-user folder: $XDG_CONFIG_HOME, else ~/.config.
std::string roamingDataFolder() {
  std::string folder = environment("XDG_CONFIG_HOME");
  // A relative value is ignored, and the search goes on with HOME.
  if (!folder.empty() && folder[0] == '/') return folder;
  const std::string home = environment("HOME");
  return home.empty() ? std::string() : home + "/.config";
}

// The program's per-user folder followed by "Cfg/" or "Log/"; empty when there is none.
std::string perUserFolder(const char* leaf) {
  const std::string program = kxbase::programPath();
  if (program.empty()) return {};
  const std::string firstCfg = kxbase::programFolder() + "first.cfg";
  char localDataPath[256] = "";
  KxBase_GetProfileString(firstCfg.c_str(), "constraints", "local_data_path", "", localDataPath,
                          sizeof localDataPath);
  // A configured local_data_path wins and gets no program name: "/data" with leaf "Log" gives
  // "/data/Log/". Otherwise, with HOME "/home/u" and the program name "viewer", the result is
  // "/home/u/.config/viewer/Log/". The buffer starts empty, so a lookup that leaves it alone also
  // ends in the second case.
  if (localDataPath[0] != '\0') return withTrailingSeparator(localDataPath) + leaf + "/";
  const std::string roaming = roamingDataFolder();
  if (roaming.empty()) return {};
  return withTrailingSeparator(roaming) + kxbase::programName() + "/" + leaf + "/";
}

// Turns the empty string, by which perUserFolder reports that there is no folder, into an error
// code, so the exports can pass its result straight on.
int folderOut(const std::string& folder, char* buf, unsigned int size) {
  if (!buf || size == 0) return KXBASE_ERR_INVALIDARG;
  if (folder.empty()) return KXBASE_ERR_FAIL;
  return copyOut(folder, buf, size);
}

// XDG_DOCUMENTS_DIR of user-dirs.dirs, whose values are "$HOME/..." or absolute.
std::string documentsFromUserDirs(const std::string& home) {
  const std::string roaming = roamingDataFolder();
  if (roaming.empty()) return {};
  // The pointer owns the stream and closes it on every return below; its deleter is not called
  // when fopen gave null. The "e" in the mode keeps the descriptor from being inherited by
  // programs that are executed later.
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen((roaming + "/user-dirs.dirs").c_str(), "re"),
                                           std::fclose);
  if (!in) return {};
  char line[PATH_MAX];
  const char* prefix = "XDG_DOCUMENTS_DIR=\"";
  while (std::fgets(line, sizeof line, in.get())) {
    // The prefix must start the line, so commented-out entries are skipped. The first line that
    // matches decides the result, whether its value is usable or not.
    if (std::strncmp(line, prefix, std::strlen(prefix)) != 0) continue;
    std::string value(line + std::strlen(prefix));
    const auto quote = value.find('"');
    if (quote == std::string::npos) return {};
    value.resize(quote);
    // With home "/home/u", "$HOME/Papers" loses its first five characters and becomes
    // "/home/u/Papers".
    if (value.compare(0, 5, "$HOME") == 0) return home + value.substr(5);
    // An empty value is covered too: value[0] is then the terminating zero, so the result is empty
    // and the caller takes its default.
    return value[0] == '/' ? value : std::string();
  }
  return {};
}

// Gives 32 lowercase hex digits without dashes or braces. When random bytes can't be had it
// returns false and leaves text unchanged.
bool makeUuid(std::string& text) {
  unsigned char bytes[16];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return false;
  // Version 4 (random) and the RFC 4122 variant.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  // For example, 0xab in bytes[6] becomes 0x4b and 0xff in bytes[8] becomes 0xbf, so digit 13 of
  // the text is 4 and digit 17 is 8, 9, a or b.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  // Joining the bytes by shifts, first byte highest, keeps the text in byte order on any host: 01
  // 02 03 04 prints as 01020304.
  const unsigned data1 = (bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
  const unsigned data2 = (bytes[4] << 8) | bytes[5];
  const unsigned data3 = (bytes[6] << 8) | bytes[7];
  // 8 + 4 + 4 + 16 digits and the terminating zero.
  char out[33];
  std::snprintf(out, sizeof out, "%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x", data1, data2,
                data3, bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14],
                bytes[15]);
  text = out;
  return true;
}

std::string tmpFolder() {
  const std::string tmp = environment("TMPDIR");
  return withTrailingSeparator(tmp.empty() ? "/tmp" : tmp);
}

}  // namespace

extern "C" KXBASE_API int KxBase_GetConfigPath(char* buf, unsigned int size) {
  if (!buf || size == 0) return KXBASE_ERR_INVALIDARG;
  return folderOut(perUserFolder("Cfg"), buf, size);
}

extern "C" KXBASE_API int KxBase_GetLogFilePath(char* buf, unsigned int size) {
  if (!buf || size == 0) return KXBASE_ERR_INVALIDARG;
  return folderOut(perUserFolder("Log"), buf, size);
}

// Finds the loaded module that contains the address. A null address, one that belongs to no
// module, and one inside the main program all lead to the program's own path.
extern "C" KXBASE_API int KxBase_GetModuleName(const void* address, char* buf, unsigned int size) {
  if (!buf || size == 0) return KXBASE_ERR_INVALIDARG;
  std::string path;
  Dl_info info{};
  link_map* module = nullptr;
  // The main program's entry in the loader's list has an empty name.
  if (address && dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) &&
      module && module->l_name && module->l_name[0] != '\0') {
    char resolved[PATH_MAX];
    // The loader may know the module by a relative path or a link, which realpath turns into a
    // full one. If that fails, the loader's name is used as it is.
    path = ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  } else {
    path = kxbase::programPath();
  }
  if (path.empty()) return KXBASE_ERR_FAIL;
  return copyOut(path, buf, size);
}

extern "C" KXBASE_API int KxBase_GetProcessName(char* buf, unsigned int size) {
  if (!buf || size == 0) return KXBASE_ERR_INVALIDARG;
  // A program path without a separator, the empty one included, counts as unknown.
  if (kxbase::lastSeparator(kxbase::programPath()) == std::string::npos) return KXBASE_ERR_FAIL;
  return copyOut(kxbase::programName(), buf, size);
}

extern "C" KXBASE_API int KxBase_GetCurrentDir(char* buf, unsigned int size) {
  if (!buf || size == 0) return KXBASE_ERR_INVALIDARG;
  char cwd[PATH_MAX];
  // getcwd also fails when the folder's path does not fit the buffer.
  if (!::getcwd(cwd, sizeof cwd)) return KXBASE_ERR_FAIL;
  return copyOut(withTrailingSeparator(cwd), buf, size);
}

extern "C" KXBASE_API int KxBase_SetCurrentDir(const char* path) {
  if (!path) return KXBASE_ERR_INVALIDARG;
  // The current folder belongs to the process, so this changes how relative paths resolve in all
  // its threads.
  return ::chdir(path) == 0 ? KXBASE_ERR_OK : KXBASE_ERR_FAIL;
}

extern "C" KXBASE_API int KxBase_GetDocumentsPath(char* buf, unsigned int size) {
  if (!buf || size == 0) return KXBASE_ERR_INVALIDARG;
  const std::string home = environment("HOME");
  // HOME is required even if user-dirs.dirs holds an absolute path, since both the "$HOME" form
  // and the default below are built on it.
  if (home.empty()) return KXBASE_ERR_FAIL;
  std::string documents = documentsFromUserDirs(home);
  if (documents.empty()) documents = home + "/Documents";
  return copyOut(withTrailingSeparator(documents), buf, size);
}

extern "C" KXBASE_API int KxBase_GetTmpPath(char* buf, unsigned int size) {
  if (!buf || size == 0) return KXBASE_ERR_INVALIDARG;
  return copyOut(tmpFolder(), buf, size);
}

// Only composes a name in the temporary folder; no file is created or reserved.
extern "C" KXBASE_API int KxBase_GetTmpFileName(const char* suffix, char* buf, unsigned int size) {
  if (!buf || size == 0) return KXBASE_ERR_INVALIDARG;
  std::string uuid;
  makeUuid(uuid);
  std::string name = tmpFolder() + uuid;
  // The suffix is expected without its dot: "txt" adds ".txt". Null and empty add nothing.
  if (suffix && suffix[0] != '\0') name += std::string(".") + suffix;
  return copyOut(name, buf, size);
}

extern "C" KXBASE_API int KxBase_GetUuid(char* buf, unsigned int size) {
  if (!buf || size == 0) return KXBASE_ERR_INVALIDARG;
  std::string uuid;
  if (!makeUuid(uuid)) return KXBASE_ERR_FAIL;
  return copyOut(uuid, buf, size);
}
