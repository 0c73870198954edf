// Reaching files through folders nobody else can change.
#include "trusted_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace kx::files {
namespace {

// The parts of an absolute path; false for a relative path or "." / ".." parts.
bool split_absolute(const std::string& path, std::vector<std::string>& parts) {
  if (path.empty() || path.front() != '/') return false;
  std::istringstream in(path);
  std::string part;
  // The leading slash, doubled slashes and a trailing one yield empty parts, which are skipped:
  // "/usr//bin/" gives "usr" and "bin". On false, parts may already hold some of the path.
  while (std::getline(in, part, '/')) {
    if (part.empty()) continue;
    if (part == "." || part == "..") return false;
    parts.push_back(part);
  }
  return true;
}

}  // namespace

bool trusted_owner(const struct stat& st, bool sticky_ok, const std::string& what, std::string& why) {
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    why = what + " belongs to another user";
    return false;
  }
  // The sticky bit stops users from removing each other's entries, but not the folder's owner, so
  // the exemption needs root as owner.
  const bool sticky_folder = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0 && st.st_uid == 0;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(sticky_ok && sticky_folder)) {
    why = what + " is writable by group or others";
    return false;
  }
  return true;
}

int open_trusted_parent(const std::string& path, std::string& last, std::string& why) {
  std::vector<std::string> parts;
  // "/" alone has no parts, hence no last part to answer.
  if (!split_absolute(path, parts) || parts.empty()) {
    why = "\"" + path + "\" is not a full path";
    errno = EINVAL;
    return -1;
  }
  int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string walked;
  // For "/a/b/c" the passes check "/", "/a" and "/a/b", then stop; "c" itself is neither opened
  // nor checked. Each pass also handles a failed open from the pass before, which is why errno is
  // restored before fd = next.
  for (size_t i = 0;; ++i) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      const int saved = errno;
      why = (walked.empty() ? "/" : walked) + ": " + std::strerror(saved);
      if (fd >= 0) ::close(fd);
      errno = saved;
      return -1;
    }
    if (!trusted_owner(st, true, walked.empty() ? "/" : walked, why)) {
      ::close(fd);
      errno = EPERM;
      return -1;
    }
    if (i + 1 == parts.size()) break;
    walked += "/" + parts[i];
    // Opened relative to the folder just checked, so renaming or replacing a folder higher up
    // cannot redirect the walk.
    const int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int saved = errno;
    ::close(fd);
    if (next < 0 && (saved == ELOOP || saved == ENOTDIR)) {
      why = walked + " is not a real folder (a symbolic link or a file)";
      errno = saved;
      return -1;
    }
    errno = saved;
    fd = next;
  }
  last = parts.back();
  return fd;
}

bool trusted_program(const std::string& path, std::string& resolved, std::string& why) {
  // Links are resolved first because the walk below refuses them. realpath allocates the result
  // with malloc, so free releases it.
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  if (!real) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  resolved = real.get();
  std::string last;
  const int folder = open_trusted_parent(resolved, last, why);
  if (folder < 0) return false;
  struct stat st {};
  // If the name has become a link since realpath, this sees the link itself, and the test for a
  // regular file refuses it.
  const bool stated = ::fstatat(folder, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  const int saved = errno;
  ::close(folder);
  if (!stated) {
    why = resolved + ": " + std::strerror(saved);
    return false;
  }
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0) {
    why = resolved + " is not an executable file";
    return false;
  }
  // No sticky exemption for the program itself: group or others with write access always fail it.
  return trusted_owner(st, false, resolved, why);
}

}  // namespace kx::files
