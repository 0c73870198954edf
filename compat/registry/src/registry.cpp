// The registry stand-in's reads and writes, each a whole-file load and an atomic replace.
#include "registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "edition.h"
#include "file_write_lock.h"
#include "regular_file.h"
#include "registry_file.h"
#include "registry_limits.h"

namespace kx::registry {
namespace {

// Reads load the whole file and look the value up in memory. Writes go through update, which holds
// a lock while it loads, edits and replaces the file. A missing file counts as empty for a write
// and as not found for a read, while one that cannot be read stops both with io_error. Key paths
// are checked before the file is touched.
enum class load_result { loaded, missing, failed };

load_result load_file(const std::string& path, std::string& text) {
    const kx::files::read_status s = kx::files::read_regular(path, max_file_bytes, text);
    if (s == kx::files::read_status::ok) {
        return load_result::loaded;
    }
    if (s == kx::files::read_status::missing) {
        return load_result::missing;
    }
    std::fprintf(stderr, "registry: %s: %s\n", path.c_str(), kx::files::read_status_text(s));
    return load_result::failed;
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal may interrupt the write before any byte is taken, so it is tried again. A
        // result of zero counts as failure, or the loop might never end.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the whole text to a temporary file beside the target and renames it
// over the target, so readers see the old file or the new one, never a part.
status replace_file(const std::string& path, const std::string& text) {
    // The temporary file lies in the target's folder because rename cannot cross file systems.
    // mkstemp writes the real name over the six X's in place.
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        return status::io_error;
    }
    struct stat st {};
    // mkstemp makes a file that its owner alone can read, so the old file's permissions are
    // carried over; a new registry gets 0644.
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    // The data is forced to disk before the rename, or a crash could leave the real name on an
    // incomplete file.
    const bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when an earlier step failed; the
    // rename is tried only when all else went well.
    if (::close(fd) != 0 || !ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return status::io_error;
    }
    return status::ok;
}

bool holdable(const std::string& s) { return s.find('\0') == std::string::npos; }

// A key must keep some text after folding and have no line break. Names and values are checked for
// zero bytes alone.
bool valid_key(const std::string& key) {
    return !fold_key(key).empty() && holdable(key) && key.find_first_of("\r\n") == std::string::npos;
}

// On success out points into file, so the caller supplies the file and must keep it as long as it
// uses the value.
status read_value(const std::string& key, const std::string& name, const reg_value*& out, registry_file& file) {
    if (!valid_key(key)) {
        return status::bad_argument;
    }
    std::string text;
    const load_result loaded = load_file(file_path(), text);
    if (loaded != load_result::loaded) {
        return loaded == load_result::missing ? status::not_found : status::io_error;
    }
    file = registry_file::parse(text);
    out = file.find(key, name);
    return out ? status::ok : status::not_found;
}

// Loads the file (a missing one is empty), lets change edit it and writes it
// back when change reports a change. Writers of every thread and process take
// turns, so no change is lost to another's rewrite.
template <typename Change>
status update(const std::string& key, Change change) {
    if (!valid_key(key)) {
        return status::bad_argument;
    }
    // The path is taken once: the lock, the read and the replacement then concern the same file
    // even if the variable changes meanwhile.
    const std::string path = file_path();
    // The lock lasts until the function returns, so it covers the replacement as well. Released
    // earlier, it would let another writer load the old text and undo this change.
    const kx::files::file_write_lock hold(path);
    if (!hold.held()) {
        return status::io_error;
    }
    std::string text;
    const load_result loaded = load_file(path, text);
    if (loaded == load_result::failed) {
        return status::io_error;  // never overwrite a file we could not read
    }
    registry_file file = registry_file::parse(loaded == load_result::loaded ? text : std::string());
    // Any answer but ok leaves the file on disk as it was.
    const status s = change(file);
    return s == status::ok ? replace_file(path, file.text()) : s;
}

}  // namespace

const char* status_name(status s) {
    switch (s) {
        case status::ok: return "ok";
        case status::not_found: return "not found";
        case status::wrong_type: return "wrong type";
        case status::bad_argument: return "bad argument";
        case status::io_error: return "i/o error";
    }
    return "unknown";
}

std::string file_path() {
    const char* env = std::getenv("KX_REGISTRY_FILE");
    // A variable that is set but empty counts as not set.
    if (env && *env) {
        return env;
    }
    return std::string("/etc/xdg/") + kx::edition::product_folder_word + "/registry.ini";
}

status get_string(const std::string& key, const std::string& name, std::string& value) {
    // Checked before loading, so a bad key is reported as such even when the file is missing or
    // unreadable.
    if (!valid_key(key)) {
        return status::bad_argument;
    }
    snapshot now;
    const status s = now.load();
    return s == status::ok ? now.get_string(key, name, value) : s;
}

status snapshot::load() {
    // Old text is dropped first, so a failed load leaves the snapshot empty and not holding an
    // earlier state.
    text_.clear();
    std::string text;
    const load_result loaded = load_file(file_path(), text);
    if (loaded == load_result::loaded) {
        text_.swap(text);
    }
    return loaded == load_result::failed ? status::io_error : status::ok;
}

status get_dword(const std::string& key, const std::string& name, uint32_t& value) {
    // Declared here because v will point into it until the number has been copied.
    registry_file file;
    const reg_value* v = nullptr;
    const status s = read_value(key, name, v, file);
    if (s != status::ok) {
        return s;
    }
    // The caller's variable is written only on success; a text value leaves it unchanged.
    if (!v->is_dword) {
        return status::wrong_type;
    }
    value = v->number;
    return status::ok;
}

status set_string(const std::string& key, const std::string& name, const std::string& value) {
    // These checks need no file, so they come before the lock is taken; update checks the key
    // itself.
    if (!holdable(name) || !holdable(value)) {
        return status::bad_argument;
    }
    return update(key, [&](registry_file& file) {
        file.set(key, name, reg_value{false, value, 0});
        return status::ok;
    });
}

status set_dword(const std::string& key, const std::string& name, uint32_t value) {
    if (!holdable(name)) {
        return status::bad_argument;
    }
    return update(key, [&](registry_file& file) {
        file.set(key, name, reg_value{true, "", value});
        return status::ok;
    });
}

status delete_value(const std::string& key, const std::string& name) {
    return update(key, [&](registry_file& file) {
        // Deleting what is not there answers not_found, and the file is then not rewritten. The
        // same holds for delete_key.
        return file.erase_value(key, name) ? status::ok : status::not_found;
    });
}

status delete_key(const std::string& key) {
    return update(key, [&](registry_file& file) { return file.erase_key(key) ? status::ok : status::not_found; });
}

}  // namespace kx::registry
