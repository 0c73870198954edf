// The file-system exports: folders made and removed, files removed.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "KxBase.h"

namespace {

// stat follows symbolic links, so a link to a folder counts as one. A missing path, or one that
// cannot be examined, gives false.
bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p: every missing parent first, tolerating a folder another process made meanwhile.
int makeFolders(const std::string& path) {
  // The search starts at 1 so that the root slash never yields an empty prefix. "/a/b" gives "/a",
  // then no further slash is found and the prefix is the whole path, which ends the loop.
  for (size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
    const std::string prefix = path.substr(0, pos);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    if (pos == std::string::npos) break;
  }
  // EEXIST was let pass above, also when an ordinary file holds the last name, so only this check
  // tells that case from success.
  return isDirectory(path) ? 0 : ENOTDIR;
}

}  // namespace

extern "C" KXBASE_API int KxBase_CreateDir(const char* path) {
  if (!path) return KXBASE_ERR_INVALIDARG;
  if (isDirectory(path)) return KXBASE_ERR_OK;
  const int err = path[0] ? makeFolders(path) : ENOENT;
  if (err == 0) return KXBASE_ERR_OK;
  KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxBase_CreateDir: mkdir fail, %s errno=%d", path, err);
  return KXBASE_ERR_ACCESSDENIED;
}

extern "C" KXBASE_API int KxBase_DeleteDir(const char* path) {
  if (!path) return KXBASE_ERR_INVALIDARG;
  // rmdir removes empty folders only; one with contents fails and stays untouched.
  return ::rmdir(path) == 0 ? KXBASE_ERR_OK : KXBASE_ERR_FAIL;
}

extern "C" KXBASE_API int KxBase_DeleteFile(const char* path) {
  if (!path) return KXBASE_ERR_INVALIDARG;
  return ::unlink(path) == 0 ? KXBASE_ERR_OK : KXBASE_ERR_FAIL;
}
