// Claiming this process's page folder and removing abandoned ones.
#include "page_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>

namespace {

const char* const owner_file = ".owner";

std::mutex claimed_lock;  // the claimed folders below
std::map<std::string, std::string> claimed;  // imgs folder -> this process's folder in it

// A folder of this user, not a symbolic link.
bool own_folder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Removes the files of a folder, except its lock file.
void remove_files(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..") ||
        !std::strcmp(entry->d_name, owner_file))
      continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// The lock of a folder, taken without waiting: its descriptor, or -1.
int take_lock(const std::string& folder, bool create) {
  const std::string path = folder + "/" + owner_file;
  const int fd = ::open(path.c_str(),
                        O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  // A remover may have taken the lock first and deleted the file meanwhile:
  // the lock is worth something only on the file that is still there.
  struct stat held {}, now {};
  if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &now) != 0 || held.st_dev != now.st_dev ||
      held.st_ino != now.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string claim_page_folder(const std::string& imgs) {
  std::lock_guard<std::mutex> hold(claimed_lock);
  auto it = claimed.find(imgs);
  if (it != claimed.end()) return it->second;
  const std::string pid = std::to_string(::getpid());
  // A folder of this process id whose lock is held belongs to a process of
  // another pid namespace: another name then.
  for (int n = 0; n < 100; ++n) {
    const std::string folder = imgs + pid + (n ? "-" + std::to_string(n) : std::string());
    ::mkdir(folder.c_str(), 0700);
    if (!own_folder(folder)) continue;
    const int fd = take_lock(folder, true);
    if (fd < 0) continue;
    remove_files(folder);
    // The descriptor stays open for the life of the process: that is the lock.
    return claimed[imgs] = folder + "/";
  }
  return std::string();
}

void remove_abandoned_page_folders(const std::string& imgs) {
  std::string mine;
  {
    std::lock_guard<std::mutex> hold(claimed_lock);
    auto it = claimed.find(imgs);
    if (it != claimed.end()) mine = it->second;
  }
  DIR* dir = ::opendir(imgs.c_str());
  if (!dir) return;
  std::map<std::string, int> abandoned;
  while (dirent* entry = ::readdir(dir)) {
    if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
    const std::string folder = imgs + entry->d_name;
    if (folder + "/" == mine || !own_folder(folder)) continue;
    const int fd = take_lock(folder, false);
    if (fd >= 0) abandoned[folder] = fd;
  }
  ::closedir(dir);
  for (const auto& [folder, fd] : abandoned) {
    remove_files(folder);
    ::unlink((folder + "/" + owner_file).c_str());
    ::rmdir(folder.c_str());
    ::close(fd);
  }
}
