// A server that floods every endpoint (or answers each request slowly): each
// call ends within its limit and the caller's memory stays small.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "sanitizer_timing.h"
#include "update_server_fixture.h"

// Checks that a client call facing a flooding or stalling server still ends in time and in little
// memory. Each case writes a scenario for the server, starts the flood client as a separate
// process, and reads the three numbers it prints through a pipe. Those numbers are then compared
// with the expected result, the case's time limit and one shared memory limit.
extern char** environ;

namespace kx::version::test {
namespace {

// The defaults make a run that never reported fail every check: -2 is no result a case expects,
// and -1 fails the lower bounds on time and memory.
struct outcome {
    int result = -2;
    long long ms = -1;
    long peak_kib = -1;
};

// Runs the flood client in its own process, so its peak memory is its own.
outcome run_client(const std::vector<std::string>& words) {
    // The array only borrows the strings in words, which outlive the spawn; it must end with a
    // null pointer.
    std::vector<char*> argv{const_cast<char*>(KX_FLOOD_CLIENT)};
    for (const auto& w : words) {
        argv.push_back(const_cast<char*>(w.c_str()));
    }
    argv.push_back(nullptr);
    int out[2];
    outcome o;
    if (::pipe(out) != 0) {
        return o;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The client's standard output becomes the write end of the pipe. It also drops its copy of
    // the read end, which it has no use for.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buf[256];
    // Reads until end of file, which comes only when no process holds the write end any more. That
    // is why the parent closes its own copy first; otherwise this loop would wait forever. Reading
    // before waitpid also keeps a client from blocking on a full pipe.
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (spawned == 0) {
        ::waitpid(pid, nullptr, 0);
    }
    // With empty text the extraction fails before it parses a number, so the defaults survive.
    std::istringstream(text) >> o.result >> o.ms >> o.peak_kib;
    return o;
}

class Flood : public UpdateServer {};

constexpr long peak_limit_kib = 64 * 1024;
// A call cut at its time limit returns a moment later: the HTTP library looks
// at the clock between reads, and a loaded machine runs the client late.
constexpr long long late_ms = 1000;

TEST_F(Flood, EveryEndpointEndsInTimeWithLittleMemory) {
    // Written before the table because the crash cases pass this path to the client as the file to
    // upload.
    std::ofstream(dir / "crash.dmp") << "dump";
    const struct {
        const char* name;
        std::string plan;  // the scenario
        std::vector<std::string> call;
        long long limit_ms;
    } cases[] = {
        {"version list, endless body", R"({"replies":{"/api/ver":{"flood":"body"}}})", {"list"}, 15000},
        {"version list, endless gzip", R"({"replies":{"/api/ver":{"flood":"gzip"}}})", {"list"}, 15000},
        {"version list, 3 GB announced", R"({"replies":{"/api/ver":{"flood":"length"}}})", {"list"}, 15000},
        {"settings while the manager ends", R"({"replies":{"/api/ver/setting":{"flood":"body"}}})", {"destroy"},
         11000},
        {"install report", R"({"replies":{"/api/recode":{"flood":"gzip"}}})", {"install"}, 15000},
        {"crash upload",
         R"({"replies":{"/api/ver/setting":{"body":"{\"code\":1,\"data\":{\"collapse_switch\":1}}"},)"
         R"("/api/coollapse/upload":{"flood":"body"}}})",
         {"crash", (dir / "crash.dmp").string()},
         15000},
        {"crash report, both requests slow",
         R"({"replies":{"/api/ver/setting":{"body":"{\"code\":1,\"data\":{\"collapse_switch\":1}}"},)"
         R"("/api/coollapse/upload":{"stall":10,"body":"{\"code\":1,\"data\":{\"url\":\"u\"}}"},)"
         R"("/api/recode":{"stall":30}}})",
         {"crash", (dir / "crash.dmp").string()},
         16000},
        {"package past its announced size", R"({"files":{"pkg.zip":{"flood":true}}})",
         {"fetch", "http://127.0.0.1:" + std::to_string(port) + "/pkg/pkg.zip", "100000", dir.string()},
         15000},
        {"package without a size", R"({"files":{"pkg.zip":{"flood":true}}})",
         {"fetch", "http://127.0.0.1:" + std::to_string(port) + "/pkg/pkg.zip", "0", dir.string()},
         15000},
    };
    for (const auto& c : cases) {
        scenario(c.plan);
        const outcome o = run_client(c.call);
        // Ending the manager must succeed even while its settings request is flooded; each other
        // call must report failure as 1.
        EXPECT_EQ(o.result, c.call[0] == "destroy" ? 0 : 1) << c.name;
        EXPECT_GE(o.ms, 0) << c.name;
        // For the version list this passes 15000 + 1000 = 16000 ms to limit_ms.
        EXPECT_LT(o.ms, limit_ms(c.limit_ms + late_ms).count()) << c.name;
        EXPECT_GT(o.peak_kib, 0) << c.name;
        EXPECT_LT(o.peak_kib, peak_limit_kib) << c.name;
    }
    // The client's fetch mode names version 4.51 and both package cases download into dir, so a
    // refused package must not remain under that name.
    EXPECT_FALSE(std::filesystem::exists(dir / "4.51.zip"));
}

}  // namespace
}  // namespace kx::version::test
