// Removing a folder with everything in it, never following symbolic links.
#include "delete_tree.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace kx::installer {
namespace {

bool safe_to_delete(const std::string& path) {
    if (path.empty() || path.front() != '/') {
        return false;
    }
    std::istringstream parts(path);
    std::string part;
    int count = 0;
    while (std::getline(parts, part, '/')) {
        if (part.empty()) {
            continue;
        }
        if (part == "." || part == "..") {
            return false;
        }
        ++count;
    }
    return count >= 2;
}

int remove_entry(const char* path, const struct stat*, int type, FTW*) {
    if (type == FTW_DP) {
        ::rmdir(path);
    } else {
        ::unlink(path);  // files and symbolic links alike: a link goes, its target stays
    }
    return 0;
}

}  // namespace

bool delete_tree(const std::string& path) {
    if (path.empty()) {
        return true;
    }
    if (!safe_to_delete(path)) {
        std::fprintf(stderr, "refusing to delete \"%s\"\n", path.c_str());
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return true;
    }
    // FTW_PHYS: links are reported as links and never entered; FTW_MOUNT: a
    // file system mounted below the folder is left alone.
    ::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    return true;
}

}  // namespace kx::installer
