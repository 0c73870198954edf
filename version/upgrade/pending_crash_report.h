// Crash dumps left by a crashed run, reported at the next start.
#pragma once

#include <functional>
#include <string>

namespace kx::upgrade {

// The crash handler only writes files: "crash.dmp" and beside it "crash.txt"
// with the fault address. Sending from inside the handler could hang the
// dying process, so the next start sends them.
inline constexpr const char* crash_dump_name = "crash.dmp";
inline constexpr const char* crash_address_name = "crash.txt";

// How a crash is reported: KxVersion_PostCrashInfo with its fixed arguments bound.
using post_crash_function = std::function<int(const char* dump, const char* address)>;

// Reports the dump left in log_folder, if any. Once reported (0), the dump is
// renamed "crash-<time>.dmp.sent" and the address file removed, so it is sent
// exactly once; a dump the server did not take stays for the next start.
// Returns the report's result, or 1 when there is no dump.
int send_pending_crash(const std::string& log_folder, const post_crash_function& post);

}  // namespace kx::upgrade
