// Whether values of the registry file may decide what a program starts or removes.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "registry.h"

namespace kx::registry {

bool file_trusted(std::string& why) {
    const std::string path = file_path();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        why = path + ": " + std::strerror(errno);
        return false;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        why = path + " belongs to another user";
        return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = path + " is writable by group or others";
        return false;
    }
    return true;
}

}  // namespace kx::registry
