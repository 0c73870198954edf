// Whether an edition's program runs from its installation folder, read from /proc.
#include "process_probe.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>

#include "uninstall_entry.h"

namespace kx::installer {
namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The program of a process; "" when it cannot be read.
std::string program_of(const std::string& pid) {
    char path[PATH_MAX];
    const std::string link = "/proc/" + pid + "/exe";
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0) {
        return "";
    }
    std::string program(path, static_cast<size_t>(n));
    // A program replaced by an upgrade while it runs still is that program.
    const std::string deleted = " (deleted)";
    if (program.size() > deleted.size() &&
        program.compare(program.size() - deleted.size(), deleted.size(), deleted) == 0) {
        program.resize(program.size() - deleted.size());
    }
    return program;
}

}  // namespace

bool is_program_running_at(const std::string& location, const std::string& program_file) {
    if (location.empty()) {
        return false;
    }
    const std::string wanted_name = lower(program_file);
    const std::string wanted_location = lower(location);
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) {
        return false;
    }
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::string pid = entry->d_name;
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) {
            continue;
        }
        const std::string program = lower(program_of(pid));
        if (program.empty()) {
            continue;
        }
        const size_t slash = program.find_last_of('/');
        const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
        if (name == wanted_name && program.find(wanted_location) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool is_program_running(const std::string& entry, const std::string& program_file) {
    return is_program_running_at(get_install_location(entry), program_file);
}

}  // namespace kx::installer
