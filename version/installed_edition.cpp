// What the registry stand-in says about the installed edition: its version and its program.
#include "installed_edition.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "process_list.h"
#include "registry.h"
#include "trusted_path.h"

// Turns an OEM text into a registry key, reads the edition's version and program path below it,
// and looks for or starts that program. Plain look-ups go through read_value, which makes every
// failed read an empty text. A path meant for starting comes from a loaded snapshot instead, and
// start_program checks the program itself before a short-lived child spawns it with our
// environment.
extern char** environ;

namespace kx::version {
namespace {

std::string read_value(const std::string& oem, const char* name) {
    std::string value;
    if (kx::registry::get_string(edition_key(oem), name, value) != kx::registry::status::ok) {
        return "";
    }
    return value;
}

}  // namespace

std::string edition_key(const std::string& oem) {
    static const std::map<std::string, std::string> keys = {
        {"Selvane", "SelvaneScan"}, {"Pelmar", "PelmarScan"}, {"Wistrel", "WistrelScan"},
        {"Dornell", "DornellScan"}, {"Halvard", "PevraScan"},
    };
    // A text that is not in the table, also one in another case, gets the fallback: "Pelmar" leads
    // to PelmarScan, "pelmar" to TavrinScan.
    const auto it = keys.find(oem);
    return std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + (it == keys.end() ? "TavrinScan" : it->second);
}

std::string read_installed_version(const std::string& app, const std::string& oem) {
    if (app == "Scanner") {
        const std::string version = read_value(oem, "AppVersion");
        if (!version.empty()) {
            return version;
        }
    }
    return "0.0.0.0";
}

std::string read_application_path(const std::string& app, const std::string& oem) {
    return app == "Scanner" ? read_value(oem, "Application") : "";
}

bool read_trusted_application_path(const std::string& app, const std::string& oem, std::string& path,
                                   std::string& why) {
    // Emptied first, so for an app other than "Scanner" a successful load returns true with an
    // empty path, and the caller has nothing to start.
    path.clear();
    kx::registry::snapshot values;
    if (!values.load_trusted(why)) {
        return false;
    }
    if (app == "Scanner") {
        values.get_string(edition_key(oem), "Application", path);
    }
    return true;
}

bool program_runs(const std::string& path) {
    for (const auto& program : kx::process::running_programs()) {
        if (::strcasecmp(program.c_str(), path.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

bool start_program(const std::string& path, std::string& why) {
    std::string program;
    if (!kx::files::trusted_program(path, program, why)) {
        return false;
    }
    // The started program must outlive us and never become our zombie: an
    // intermediate child starts it and ends at once.
    const pid_t middle = ::fork();
    if (middle < 0) {
        return false;
    }
    if (middle == 0) {
        ::setsid();
        char* argv[] = {program.data(), nullptr};
        // posix_spawn reports failure by its return value; the child's exit code, 0 or 1, carries
        // that to the check after waitpid. _exit skips the exit handlers and buffers copied from
        // the parent.
        pid_t pid = 0;
        ::_exit(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? 0 : 1);
    }
    int status = 0;
    // A signal can interrupt the wait; trying again on EINTR gets the child reaped and its status
    // read.
    while (::waitpid(middle, &status, 0) < 0) {
        if (errno != EINTR) {
            break;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "could not start " + program;
        return false;
    }
    return true;
}

}  // namespace kx::version
