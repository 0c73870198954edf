// Calls one export of the update library against a server that floods it, and
// prints the call's result, its time and this process's peak memory.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "KxVersion.h"
#include "upgrade_package.h"

namespace {

// Runs the one library call named by the first argument and prints its result, its milliseconds
// and the process's peak resident memory on one line. A manager is created before any mode runs,
// and the crash mode also waits for a server setting before the clock starts, so that wait is not
// part of the printed time. The destroy mode clears the handle, so the cleanup at the end does not
// release it a second time. Exit code 2 without an output line means missing arguments or a
// setting that did not arrive within its limit.
long peak_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

bool wait_for_collapse_switch(KxVersionMgr mgr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    KxVersionServerConfig config{};
    while (std::chrono::steady_clock::now() < end) {
        if (KxVersion_GetServerConfig(mgr, &config) == 0 && config.collapseSwitch != 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

// flood_client list|destroy|install|crash FILE|fetch URL SIZE FOLDER
int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const std::string what = argv[1];
    KxVersionMgr mgr = nullptr;
    KxVersion_CreateMgr(&mgr);
    // The argument count is tested first, so a missing FILE ends at once instead of after a wait
    // of up to 30 seconds, and argv[2] is sure to exist below.
    if (what == "crash" && (argc < 3 || !wait_for_collapse_switch(mgr))) {
        return 2;
    }
    // Stays -1 for an unknown mode, or for fetch with the wrong number of arguments.
    int result = -1;
    const auto start = std::chrono::steady_clock::now();
    if (what == "list") {
        KxVersionInfo* list = nullptr;
        int count = 0;
        result = KxVersion_GetVersionList(mgr, "Scanner", "Dornell", &list, &count);
    } else if (what == "destroy") {
        result = KxVersion_DestroyMgr(mgr);
        mgr = nullptr;
    } else if (what == "install") {
        result = KxVersion_PostInstallInfo(mgr, "Scanner", "Dornell", "install");
    } else if (what == "crash") {
        result = KxVersion_PostCrashInfo(mgr, "Scanner", "Dornell", "crash", argv[2], "0x1");
    } else if (what == "fetch" && argc == 5) {
        KxVersionInfo entry{};
        char version[] = "4.51";
        char md5[] = "00000000000000000000000000000000";
        entry.version = version;
        entry.url = argv[2];
        entry.size = std::strtoull(argv[3], nullptr, 10);
        entry.md5 = md5;
        std::string path, message;
        auto download = [mgr](const char* url, const char* file, KxHttpDownloadFunc func, void* param) {
            return KxVersion_HttpDownload(mgr, url, file, func, param);
        };
        // Any 32-byte key: the package is refused before its signature counts.
        result = kx::upgrade::fetch_verified_package(entry, argv[4], "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",
                                                     download, path, message)
                     ? 0
                     : 1;
    }
    // Taken before the cleanup, so outside the destroy mode the printed time holds only the call
    // itself.
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (mgr != nullptr) {
        KxVersion_DestroyMgr(mgr);
    }
    std::printf("%d %lld %ld\n", result, ms, peak_kib());
    return 0;
}
