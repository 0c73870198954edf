// The temporary-file-and-rename write that leaves the old file whole until the new one is complete.
#include "saving/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "KxBase.h"

namespace {

// The extension of the name's last component, with its dot; empty without one.
std::string extensionOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  const size_t dot = fileName.rfind('.');
  // A dot before the last slash belongs to a folder: in "/a.b/scan" the dot is at 2 and the slash
  // at 4, so the extension is empty.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot);
}

mode_t newFileMode() {
  // The mask can only be read by setting another, so it is put back at once; a mask of 022 gives
  // 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int writeReplacing(const std::string& fileName, const std::function<int(const char* tempName)>& write) {
  const std::string extension = extensionOf(fileName);
  const std::string pattern = fileName + ".tmp-XXXXXX" + extension;
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  // Fills in the six X in place, which is why the name lies in a writable buffer; the suffix
  // length tells it where they end.
  const int fd = ::mkstemps(temp.data(), static_cast<int>(extension.size()));
  if (fd < 0) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "writeReplacing: cannot create %s, errno=%d", temp.data(), errno);
    return KXBASE_ERR_ACCESSDENIED;
  }
  // mkstemps creates the file for its owner alone (0600), so the mode has to be set before the
  // rename.
  struct stat old {};
  ::fchmod(fd, ::stat(fileName.c_str(), &old) == 0 ? (old.st_mode & 07777) : newFileMode());
  ::close(fd);

  int code = write(temp.data());
  // Both names lie in one folder, so the rename replaces the target in a single step.
  if (code == KXBASE_ERR_OK && std::rename(temp.data(), fileName.c_str()) != 0) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "writeReplacing: cannot rename %s to %s, errno=%d", temp.data(),
                     fileName.c_str(), errno);
    code = KXBASE_ERR_ACCESSDENIED;
  }
  if (code != KXBASE_ERR_OK) ::unlink(temp.data());
  return code;
}
