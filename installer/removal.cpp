// Removing an older edition: its InstallShield uninstaller and its Windows Installer products.
#include "removal.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "command_text.h"
#include "delete_tree.h"
#include "regular_file.h"
#include "trusted_path.h"
#include "uninstall_entry.h"

extern char** environ;

namespace kx::installer {
namespace {

// Opens a file we may copy and run: reached through folders nobody else may
// write, not a link, and neither another user's nor writable by others, so
// what is copied is what was checked. -1 when refused (why says why).
int open_trusted_file(const std::string& path, struct stat& st, std::string& why) {
    std::string name;
    const int folder = kx::files::open_trusted_parent(path, name, why);
    if (folder < 0) {
        return -1;
    }
    int fd = -1;
    const kx::files::read_status opened =
        kx::files::open_regular_at(folder, name, std::numeric_limits<std::size_t>::max(), fd);
    ::close(folder);
    if (opened != kx::files::read_status::ok) {
        why = path + ": " + kx::files::read_status_text(opened);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !kx::files::trusted_owner(st, false, path, why)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Copies a file, keeping its mode bits; false when it was refused or could
// not be copied whole.
bool copy_file(const std::string& from, const std::string& to) {
    struct stat st {};
    std::string why;
    const int in = open_trusted_file(from, st, why);
    if (in < 0) {
        if (errno != ENOENT) {
            std::fprintf(stderr, "not copying %s: %s\n", from.c_str(), why.c_str());
        }
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           st.st_mode & 0755);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) {
            break;
        }
    }
    ::close(in);
    return ::close(out) == 0 && ok;
}

// A folder of our own for the staged uninstaller: nobody else can place or
// swap files in it between the copy and the start.
std::string make_staging_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/kx-priorsweep-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return "";
    }
    return pattern + "/";
}

// Whether an uninstaller removed its entry: read again from a file nobody
// else can have written.
bool entry_gone(const std::string& entry) {
    kx::registry::snapshot values;
    return load_trusted_values(values) && get_uninstall_string(values, entry).empty();
}

}  // namespace

int run_and_wait(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) {
        return -1;
    }
    std::string program, why;
    if (!kx::files::trusted_program(argv[0], program, why)) {
        std::fprintf(stderr, "not running %s: %s\n", argv[0].c_str(), why.c_str());
        return -1;
    }
    std::vector<char*> args{program.data()};
    for (size_t i = 1; i < argv.size(); ++i) {
        args.push_back(const_cast<char*>(argv[i].c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int remove_installshield_edition(const kx::registry::snapshot& values, const std::string& entry) {
    const std::string command = get_uninstall_string(values, entry);
    if (command.empty()) {
        return 0;
    }
    const auto words = split_command_line(command);
    if (words.empty()) {
        return 1;
    }
    const std::string setup_path = unquote(words[0]);
    size_t cut = setup_path.find_last_of('\\');
    if (cut == std::string::npos) {
        cut = setup_path.find_last_of('/');
    }
    if (cut == std::string::npos || cut + 1 == setup_path.size()) {
        return 1;
    }
    const std::string setup_folder = setup_path.substr(0, cut + 1);
    const std::string setup_file = setup_path.substr(cut + 1);

    const std::string staging = make_staging_folder();
    if (staging.empty()) {
        return 1;
    }
    int result = 1;
    if (copy_file(setup_folder + setup_file, staging + setup_file)) {
        // The uninstaller's companions are copied if they are there.
        for (const char* side : {"ISSetup.dll", "0x0804.ini", "Setup.ilg", "setup.ini"}) {
            copy_file(setup_folder + side, staging + side);
        }
        if (run_and_wait({staging + setup_file, "-l0x0804", "-removeonly"}) >= 0) {
            result = entry_gone(entry) ? 0 : 1;
        }
    } else {
        std::fprintf(stderr, "could not stage the uninstaller %s\n", setup_path.c_str());
    }
    delete_tree(staging.substr(0, staging.size() - 1));
    return result;
}

int remove_msi_product(const std::string& product_code) {
    kx::registry::snapshot values;
    if (!load_trusted_values(values)) {
        return 1;
    }
    if (get_uninstall_string(values, product_code).empty()) {
        return 0;
    }
    std::vector<std::string> argv;
    for (const auto& word : split_command_line(get_edition_setting(values, "MsiUninstallCommand"))) {
        argv.push_back(unquote(word));
    }
    if (argv.empty()) {
        std::fprintf(stderr, "no uninstall command for product %s\n", product_code.c_str());
        return 1;
    }
    argv.push_back(product_code);
    if (run_and_wait(argv) < 0) {
        return 1;
    }
    return entry_gone(product_code) ? 0 : 1;
}

}  // namespace kx::installer
