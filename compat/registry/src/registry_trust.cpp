// The registry file read only when nobody else can have chosen its values, and values of one read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "registry.h"
#include "registry_file.h"
#include "registry_limits.h"
#include "regular_file.h"
#include "trusted_path.h"

namespace kx::registry {

// Returns true with nothing loaded when the file or its folder is missing, so an absent registry
// reads as an empty one. The old text is dropped first, so a failed load leaves no values from an
// earlier one.
bool snapshot::load_trusted(std::string& why) {
    text_.clear();
    const std::string path = file_path();
    std::string last;
    const int folder = kx::files::open_trusted_parent(path, last, why);
    if (folder < 0) {
        // errno has to be read before any other call can change it.
        return errno == ENOENT;
    }
    int fd = -1;
    const kx::files::read_status opened = kx::files::open_regular_at(folder, last, max_file_bytes, fd);
    ::close(folder);
    if (opened == kx::files::read_status::missing) {
        return true;
    }
    if (opened != kx::files::read_status::ok) {
        why = path + ": " + kx::files::read_status_text(opened) +
              (opened == kx::files::read_status::not_regular ? " (or a symbolic link)" : "");
        return false;
    }
    struct stat st {};
    std::string text;
    // The owner check and the read use the same descriptor, so both concern the same file even if
    // the path is replaced meanwhile. The && order stops before reading when the check fails.
    const bool ok = ::fstat(fd, &st) == 0 && kx::files::trusted_owner(st, false, path, why) &&
                    kx::files::read_opened(fd, max_file_bytes, text) == kx::files::read_status::ok;
    ::close(fd);
    if (!ok) {
        if (why.empty()) {
            why = path + " cannot be read";
        }
        return false;
    }
    text_.swap(text);
    return true;
}

// Parses the held text on each call, so several lookups agree even if the file changes between
// them. value is written only on status::ok.
status snapshot::get_string(const std::string& key, const std::string& name, std::string& value) const {
    if (fold_key(key).empty()) {
        return status::bad_argument;
    }
    const registry_file file = registry_file::parse(text_);
    const reg_value* v = file.find(key, name);
    if (v == nullptr) {
        return status::not_found;
    }
    if (v->is_dword) {
        return status::wrong_type;
    }
    value = v->text;
    return status::ok;
}

}  // namespace kx::registry
