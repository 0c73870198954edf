// Checks of the folders that may hold the driver's log.
#include "log_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool usable_log_folder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0755) == 0) return true;
  struct stat st;
  return errno == EEXIST && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool usable_private_log_folder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) == 0) return true;
  struct stat st;
  // Only a folder of this user: another user's folder of that name could
  // read or replace our log.
  if (errno != EEXIST || lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != geteuid())
    return false;
  return (st.st_mode & 077) == 0 || chmod(folder.c_str(), 0700) == 0;
}
