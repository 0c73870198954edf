// The programs of the running processes, read from /proc.
#include "process_list.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>

namespace kx::process {
namespace {

// Each all-digit folder in /proc is taken as a process, and its exe link is resolved to the
// program's path. A link that cannot be read gives an empty string, which the caller drops, so one
// such process does not end the listing.
std::string program_of(const std::string& pid) {
    char path[PATH_MAX];
    const std::string link = "/proc/" + pid + "/exe";
    // readlink adds no closing zero, so the length it returns sets the end of the path.
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    if (n <= 0) {
        return "";
    }
    std::string program(path, static_cast<size_t>(n));
    // Linux adds this mark once the file is gone: "/opt/a (deleted)" becomes "/opt/a".
    const std::string deleted = " (deleted)";
    if (program.size() > deleted.size() &&
        program.compare(program.size() - deleted.size(), deleted.size(), deleted) == 0) {
        program.resize(program.size() - deleted.size());
    }
    return program;
}

}  // namespace

std::vector<std::string> running_programs() {
    std::vector<std::string> programs;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) {
        return programs;
    }
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::string pid = entry->d_name;
        // This passes over entries such as "self" and "meminfo".
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](unsigned char c) { return std::isdigit(c); })) {
            continue;
        }
        std::string program = program_of(pid);
        if (!program.empty()) {
            programs.push_back(std::move(program));
        }
    }
    return programs;
}

}  // namespace kx::process
