// Crash dumps left by a crashed run, reported at the next start.
#include "pending_crash_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>

namespace kx::upgrade {

// Looks for a dump in the log folder, hands its path and the fault address to the caller's
// function, and sets both files aside only when that returns 0.
int send_pending_crash(const std::string& log_folder, const post_crash_function& post) {
    const std::string dir = log_folder.empty() || log_folder.back() == '/' ? log_folder : log_folder + "/";
    const std::string dump = dir + crash_dump_name;
    struct stat st {};
    // lstat does not follow links, so a link standing under the dump's name counts as no dump.
    if (::lstat(dump.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return 1;
    }
    std::string address;
    // Without an address file the text stays empty and the dump is still reported.
    std::ifstream(dir + crash_address_name) >> address;
    const int result = post(dump.c_str(), address.c_str());
    if (result == 0) {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        ::localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        // The new name no longer matches crash_dump_name, so the next start does not find it.
        const std::string sent = dir + "crash-" + stamp + ".dmp.sent";
        std::rename(dump.c_str(), sent.c_str());
        ::unlink((dir + crash_address_name).c_str());
    }
    return result;
}

}  // namespace kx::upgrade
