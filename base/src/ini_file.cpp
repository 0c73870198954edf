// Reading and writing an INI file as a model of sections, replacing the file in one step.
#include "ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "KxBase.h"
#include "fd_io.h"
#include "regular_file.h"

namespace kxbase {

namespace {

constexpr int kLineChunk = 2048;  // 2047 characters and the zero
constexpr size_t kMaxIniBytes = size_t(4) << 20;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

std::string serialise(const IniModel& model) {
  std::string out;
  for (const IniSection& section : model) {
    out += section.header;
    out += "\r\n";
    for (const IniEntry& entry : section.entries) {
      out += entry.key;
      out += '=';
      out += entry.value;
      out += "\r\n";
    }
  }
  return out;
}

std::string tempNameFor(const std::string& file) {
  static std::atomic<unsigned> counter{0};
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(getpid()),
                counter.fetch_add(1));
  return std::string(file) + suffix;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// An unnamed file in the target's folder, so a writer killed while writing leaves
// nothing behind; where the file system has none, a named temporary beside it.
int openTemporary(const std::string& target, std::string& temp, bool& named) {
  int fd = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  named = true;
  // A writer killed earlier may have left a temporary of the same name behind.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = tempNameFor(target);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) break;
  }
  return fd;
}

// Names the unnamed file beside its target, just before it is renamed over it.
bool nameTemporary(int fd, const std::string& target, std::string& temp) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = tempNameFor(target);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

std::string IniTargetOf(const char* file) {
  struct stat link {};
  char resolved[PATH_MAX];
  if (::lstat(file, &link) == 0 && S_ISLNK(link.st_mode) && ::realpath(file, resolved))
    return resolved;
  return file;
}

int IniWriteFailed(const char* file, int err) {
  KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "IniWriteValue: fopen fail %s errno=%d", file, err);
  return KXBASE_ERR_ACCESSDENIED;
}

int IniReadFile(const char* file, IniModel& model) {
  model.clear();
  // Only a regular file of a sane size: a FIFO would block the caller, a
  // huge file would be parsed line by line for ever.
  int fd = -1;
  if (kx::files::open_regular(file, kMaxIniBytes, fd) != kx::files::read_status::ok)
    return KXBASE_ERR_ACCESSDENIED;
  std::unique_ptr<FILE, FileCloser> in(::fdopen(fd, "r"));
  if (!in) {
    ::close(fd);
    return KXBASE_ERR_ACCESSDENIED;
  }
  IniSection* current = nullptr;
  char line[kLineChunk];
  for (;;) {
    std::memset(line, 0, sizeof line);
    if (!std::fgets(line, sizeof line, in.get())) break;
    const char first = line[0];
    if (first == '\0' || first == '\n' || first == '\r' || first == ';') continue;
    line[std::strcspn(line, "\r\n")] = '\0';
    if (first == '[') {
      model.push_back(IniSection{line, {}});
      current = &model.back();
      continue;
    }
    if (!current) continue;
    const char* eq = std::strchr(line, '=');
    if (eq)
      current->entries.push_back(
          IniEntry{std::string(line, static_cast<size_t>(eq - line)), std::string(eq + 1)});
    else
      current->entries.push_back(IniEntry{line, {}});
  }
  // A read that stops early must not pass for the whole file: it would be rewritten short.
  return std::ferror(in.get()) ? KXBASE_ERR_ACCESSDENIED : KXBASE_ERR_OK;
}

int IniWriteValue(const char* file, const IniModel& model) {
  // The new file replaces what the name leads to, as an in-place rewrite would.
  const std::string target = IniTargetOf(file);
  struct stat original {};
  const bool exists = ::stat(target.c_str(), &original) == 0;
  if (exists && ::access(file, W_OK) != 0) return IniWriteFailed(file, errno);

  std::string temp;
  bool named = false;
  int fd = openTemporary(target, temp, named);
  if (fd < 0) return IniWriteFailed(file, errno);
  const std::string bytes = serialise(model);
  bool ok = writeAll(fd, bytes.data(), bytes.size());
  if (ok && exists) {
    ok = ::fchmod(fd, original.st_mode & 07777) == 0;
    // Only a privileged writer can hand the file back to its owner; others own it already.
    if (ok && (original.st_uid != ::geteuid() || original.st_gid != ::getegid()))
      ok = ::fchown(fd, original.st_uid, original.st_gid) == 0 || errno == EPERM;
  }
  if (ok) ok = ::fsync(fd) == 0;
  if (ok && !named) ok = named = nameTemporary(fd, target, temp);
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    if (named) ::unlink(temp.c_str());
    return IniWriteFailed(file, err);
  }
  return KXBASE_ERR_OK;
}

}  // namespace kxbase
