// Tests of the upgrade package checks and of crash reports sent at the next start.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "KxBase.h"
#include "KxVersion.h"
#include "pending_crash_report.h"
#include "update_server_fixture.h"
#include "upgrade_package.h"

// Tests two paths through the update library against the scripted server: fetching an upgrade
// package and sending a stored crash report. For packages, the fixture makes a signing key and
// signatures with the openssl command, serves the files, and checks that a download is kept only
// when everything about it matches. For crashes, a helper program really crashes, and the report
// must reach the server once, after which the dump is gone. Both use a manager that the fixture
// creates after the server is up and destroys before it stops.
extern char** environ;

namespace kx::version::test {
namespace {

namespace fs = std::filesystem;

// Opens in binary mode because keys, signatures and dumps may hold any byte. A file that cannot be
// opened gives an empty string.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Turns each three bytes into four digits of six bits and pads the rest. The single byte "M"
// (0x4D) gives the digits 19 and 16 and so "TQ==". The 32-byte public key gives ten full groups
// and two bytes over, 44 characters in all.
std::string base64(const std::string& data) {
    std::string out;
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    // Adding to i instead of subtracting from the size keeps the test right for input shorter than
    // two bytes, where an unsigned subtraction would wrap.
    for (; i + 2 < data.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                           static_cast<unsigned char>(data[i + 2]);
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
    }
    if (i + 1 == data.size()) {
        const unsigned v = static_cast<unsigned char>(data[i]) << 16;
        out += {digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == data.size()) {
        const unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8);
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
    }
    return out;
}

// Gives 0 only if the shell ran and its command succeeded; with commands joined by &&, that means
// each of them did.
int run_shell(const std::string& command) { return std::system(command.c_str()); }

class Upgrade : public UpdateServer {
protected:
    void SetUp() override {
        UpdateServer::SetUp();
        ASSERT_EQ(KxVersion_CreateMgr(&mgr), 0);
        // A signing key made for this test, the way the makers would sign a package.
        const std::string d = dir.string();
        // The DER form of an Ed25519 public key ends in the 32 raw key bytes, which is what tail
        // keeps. The package is 16 characters of text and the number 7 padded to 200 digits, 216
        // bytes. other.sig is a genuine signature by the same key, but over different content, so
        // it tests the match with the package and not just the format.
        ASSERT_EQ(run_shell("cd '" + d + "' && openssl genpkey -algorithm ed25519 -out key.pem 2>/dev/null && "
                            "openssl pkey -in key.pem -pubout -outform DER 2>/dev/null | tail -c 32 > pub.raw && "
                            "printf 'PK package body %0200d' 7 > pkg.zip && "
                            "openssl pkeyutl -sign -rawin -inkey key.pem -in pkg.zip -out pkg.sig && "
                            "printf 'other' > other && "
                            "openssl pkeyutl -sign -rawin -inkey key.pem -in other -out other.sig"),
                  0);
        public_key = base64(read_all(dir / "pub.raw"));
        package = read_all(dir / "pkg.zip");
        fs::create_directories(dir / "downloads");
    }
    void TearDown() override {
        // The manager goes first, while the server can still answer anything it has under way.
        KxVersion_DestroyMgr(mgr);
        UpdateServer::TearDown();
    }

    // Serves the package and a signature, then fetches the entry.
    bool fetch(const std::string& version, const std::string& url, uint64_t size, const std::string& md5,
               const std::string& signature_file, std::string& message) {
        // Each fetch replaces the scenario, so the served signature is the one this call names.
        // Base64 carries the raw bytes through JSON.
        scenario(R"({"files":{"pkg.zip":{"base64":")" + base64(package) + R"("},"pkg.zip.sig":{"base64":")" +
                 base64(read_all(dir / signature_file)) + R"("}}})");
        KxVersionInfo entry{};
        // The entry only borrows the callers' strings, which live until this function returns.
        entry.version = const_cast<char*>(version.c_str());
        entry.url = const_cast<char*>(url.c_str());
        entry.size = size;
        entry.md5 = const_cast<char*>(md5.c_str());
        std::string path;
        auto download = [this](const char* u, const char* f, KxHttpDownloadFunc func, void* param) {
            return KxVersion_HttpDownload(mgr, u, f, func, param);
        };
        const bool ok = kx::upgrade::fetch_verified_package(entry, (dir / "downloads").string(), public_key, download,
                                                            path, message);
        if (ok) {
            // Checked here for each accepted download; what remains in the folder is left to the
            // caller to check.
            EXPECT_EQ(read_all(path), package);
        }
        return ok;
    }

    KxVersionMgr mgr = nullptr;
    std::string public_key, package;
};

TEST_F(Upgrade, OnlyAPackageOfTheRightSizeHashAndSignatureIsKept) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/pkg/pkg.zip";
    unsigned char digest[16];
    KxBase_MakeMd5(package.data(), static_cast<uint32_t>(package.size()), digest);
    char md5[33] = {};
    for (int i = 0; i < 16; ++i) {
        // The size 3 allows two digits and a terminator. Each round overwrites the terminator of
        // the one before, and the last lands at index 32, the end of the 33-byte buffer.
        std::snprintf(md5 + 2 * i, 3, "%02x", digest[i]);
    }
    std::string message;
    // The accepted case comes first: each refused entry below differs from it in just one
    // argument, so a refusal can have only that cause.
    ASSERT_TRUE(fetch("4.52.0", url, package.size(), md5, "pkg.sig", message)) << message;
    EXPECT_TRUE(fs::exists(dir / "downloads" / "4.52.0.zip"));
    // The loop below expects an empty folder after each refusal, so the accepted package has to go
    // first.
    fs::remove(dir / "downloads" / "4.52.0.zip");

    const struct {
        const char* what;
        std::string version, url;
        uint64_t size;
        std::string md5, signature;
    } refused[] = {
        {"wrong hash", "4.52.0", url, package.size(), std::string(32, '0'), "pkg.sig"},
        {"bad signature", "4.52.0", url, package.size(), md5, "other.sig"},
        {"version naming a path", "../../.bashrc", url, package.size(), md5, "pkg.sig"},
        {"extension naming a path", "4.52.0", url + "/..%2f", package.size(), md5, "pkg.sig"},
        {"local file", "4.52.0", "file://" + (dir / "pkg.zip").string(), package.size(), md5, "pkg.sig"},
        {"body larger than listed", "4.52.0", url, package.size() - 10, md5, "pkg.sig"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(fetch(r.version, r.url, r.size, r.md5, r.signature, message)) << r.what;
        EXPECT_FALSE(message.empty()) << r.what;
        EXPECT_TRUE(fs::is_empty(dir / "downloads")) << r.what << ": something was left behind";
    }
    // Without a public key even the entry accepted above is refused, and the message says that
    // upgrades are off.
    public_key.clear();
    EXPECT_FALSE(fetch("4.52.0", url, package.size(), md5, "pkg.sig", message));
    EXPECT_NE(message.find("upgrades are off"), std::string::npos);
}

TEST_F(Upgrade, ACrashIsReportedAtTheNextStartExactlyOnce) {
    const fs::path logs = dir / "Log";
    fs::create_directories(logs);
    pid_t pid = -1;
    const std::string folder = logs.string();
    char* argv[] = {const_cast<char*>(KX_CRASHING_PROGRAM), const_cast<char*>(folder.c_str()), nullptr};
    ASSERT_EQ(::posix_spawn(&pid, KX_CRASHING_PROGRAM, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Confirms that the program was ended by a signal and did not simply exit; the dump must have
    // been left behind all the same.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists(logs / "crash.dmp"));
    // Read now because the file is deleted once the report has been sent, and the upload is
    // compared with it below.
    const std::string dump = read_all(logs / "crash.dmp");

    // The next start: the switches allow crash reports.
    KxVersion_DestroyMgr(mgr);
    // Set before the new manager is created, since the one from SetUp began under an empty
    // scenario and had no crash switch to read.
    reply("/api/ver/setting", R"({"code":1,"data":{"collapse_switch":1,"report_switch":1,"device_info_switch":1}})");
    ASSERT_EQ(KxVersion_CreateMgr(&mgr), 0);
    KxVersionServerConfig config{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The settings arrive some time after the manager is created, so the test polls until the
    // switch is on. If the time runs out it goes on, and the expectations below decide.
    while (KxVersion_GetServerConfig(mgr, &config) == 0 && config.collapseSwitch == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto post = [this](const char* file, const char* address) {
        return KxVersion_PostCrashInfo(mgr, "Scanner", "Dornell", "crash", file, address);
    };
    // The first call sends the report and returns 0; the second finds no dump and returns 1.
    EXPECT_EQ(kx::upgrade::send_pending_crash(folder, post), 0);
    EXPECT_EQ(kx::upgrade::send_pending_crash(folder, post), 1);  // nothing left to send

    int uploads = 0;
    for (const auto& r : requests()) {
        if (r.path == "/api/coollapse/upload") {
            ++uploads;
            ASSERT_FALSE(r.parts.empty());
            // The first part of the upload must carry the dump byte for byte.
            EXPECT_EQ(r.parts[0].second, dump);
        }
        if (r.path == "/api/recode") {
            EXPECT_NE(r.body.find(R"("crashaddress":"0x)"), std::string::npos);
        }
    }
    // Counts over the whole log, so a second upload from either call would show here.
    EXPECT_EQ(uploads, 1);
    EXPECT_FALSE(fs::exists(logs / "crash.dmp"));
}

}  // namespace
}  // namespace kx::version::test
