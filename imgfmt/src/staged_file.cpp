// Temporary output files beside their targets, renamed into place when complete.
#include "staged_file.h"

#include "KxBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kximgfmt {

StagedFile::~StagedFile() { Discard(); }

int StagedFile::Create(const char* target) {
  target_ = target;
  // A device, a pipe or a link is written in place: renaming onto it would
  // replace the node itself.
  struct stat st {};
  if (::lstat(target, &st) == 0 && !S_ISREG(st.st_mode))
    return ::open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // A hidden name of the same folder, so that the rename stays on one file
  // system; the mode is the usual one, narrowed by the umask.
  for (int attempt = 0; attempt < 8; ++attempt) {
    char uuid[64];
    if (KxBase_GetUuid(uuid, sizeof uuid) != KXBASE_ERR_OK) {
      errno = EIO;
      return -1;
    }
    const std::string name = folder + "." + base + "." + std::string(uuid).substr(0, 12) + ".part";
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp_ = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool StagedFile::Commit() {
  if (temp_.empty()) return true;  // written in place
  const bool renamed = std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (renamed) temp_.clear();
  Discard();
  return renamed;
}

void StagedFile::Discard() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace kximgfmt
