// Whether an edition's program runs from its installation folder.
#include "process_probe.h"

#include <algorithm>
#include <cctype>

#include "process_list.h"

namespace kx::installer {
namespace {

// Decides whether a program runs from a folder by comparing lower-cased paths of the running
// processes.
std::string lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // UTF-8 bytes can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

bool is_program_running_at(const std::string& location, const std::string& program_file) {
    // An empty text is found in every path, so without this the name alone would match.
    if (location.empty()) {
        return false;
    }
    const std::string wanted_name = lower(program_file);
    const std::string wanted_location = lower(location);
    for (const auto& running : kx::process::running_programs()) {
        const std::string program = lower(running);
        const size_t slash = program.find_last_of('/');
        const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
        if (name == wanted_name && program.find(wanted_location) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace kx::installer
