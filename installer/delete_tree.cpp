// Removing a folder with everything in it, never following symbolic links.
#include "delete_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <vector>

#include "trusted_path.h"

namespace kx::installer {
namespace {

// Deeper trees than any installation holds are left alone below this depth:
// each level keeps one folder open.
constexpr int max_depth = 256;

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

class fd_guard {
public:
    explicit fd_guard(int fd) : fd_(fd) {}
    ~fd_guard() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    fd_guard(const fd_guard&) = delete;
    fd_guard& operator=(const fd_guard&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::vector<std::string> entry_names(int folder) {
    std::vector<std::string> names;
    const int copy = ::dup(folder);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (dir == nullptr) {
        if (copy >= 0) {
            ::close(copy);
        }
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

// Removes one entry of an open folder: a folder with its contents (only when
// it opens as a real folder of the same file system), anything else as it
// is. A folder swapped for a link after it was looked at fails to open as a
// folder, and the link is what goes.
void remove_entry(int folder, const std::string& name, dev_t device, int depth);

void remove_contents(int folder, dev_t device, int depth) {
    for (const auto& name : entry_names(folder)) {
        remove_entry(folder, name, device, depth);
    }
}

void remove_entry(int folder, const std::string& name, dev_t device, int depth) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(folder, name.c_str(), 0);
        return;
    }
    if (st.st_dev != device || depth >= max_depth) {
        return;
    }
    const fd_guard child(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (child.get() < 0) {
        if (errno == ELOOP || errno == ENOTDIR) {
            ::unlinkat(folder, name.c_str(), 0);
        }
        return;
    }
    struct stat opened {};
    if (::fstat(child.get(), &opened) != 0 || opened.st_dev != device) {
        return;
    }
    remove_contents(child.get(), device, depth + 1);
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

// The folder holding path's last part, opened through trusted folders. -1
// when the path is refused (message written, answer false) or missing
// (answer true: nothing to remove).
int open_parent(const std::string& path, std::string& last, bool& answer) {
    answer = false;
    if (!safe_to_delete(path)) {
        std::fprintf(stderr, "refusing to delete \"%s\"\n", path.c_str());
        return -1;
    }
    std::string why;
    const int parent = kx::files::open_trusted_parent(path, last, why);
    if (parent < 0) {
        answer = errno == ENOENT;
        if (!answer) {
            std::fprintf(stderr, "refusing to delete \"%s\": %s\n", path.c_str(), why.c_str());
        }
    }
    return parent;
}

}  // namespace

bool delete_tree(const std::string& path) {
    if (path.empty()) {
        return true;
    }
    std::string last;
    bool answer = false;
    const fd_guard parent(open_parent(path, last, answer));
    if (parent.get() < 0) {
        return answer;
    }
    struct stat st {};
    if (::fstatat(parent.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(parent.get(), last.c_str(), 0);  // a link or a file in the folder's place goes as it is
        return true;
    }
    const fd_guard root(::openat(parent.get(), last.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.get() < 0) {
        if (errno == ELOOP || errno == ENOTDIR) {
            ::unlinkat(parent.get(), last.c_str(), 0);
        }
        return true;
    }
    struct stat opened {};
    std::string why;
    if (::fstat(root.get(), &opened) != 0 || !kx::files::trusted_owner(opened, false, path, why)) {
        std::fprintf(stderr, "refusing to delete \"%s\": %s\n", path.c_str(), why.c_str());
        return false;
    }
    remove_contents(root.get(), opened.st_dev, 0);
    ::unlinkat(parent.get(), last.c_str(), AT_REMOVEDIR);
    return true;
}

bool delete_file(const std::string& path) {
    std::string last;
    bool answer = false;
    const fd_guard parent(open_parent(path, last, answer));
    if (parent.get() < 0) {
        return answer;
    }
    return ::unlinkat(parent.get(), last.c_str(), 0) == 0 || errno == ENOENT;
}

}  // namespace kx::installer
