// Tests of the installed-edition queries and the client identity.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "KxVersion.h"
#include "client_identity.h"
#include "registry.h"
#include "second_user.h"

// Exercises the calls that read an installed edition's version, running state and program path
// from the registry file, and the code that derives the machine identity from network adapters.
// Each test starts with an empty folder and no registry file, records the values it needs, and
// then calls the library. Tests that expect a program not to start end with a control program that
// must start, because a missing marker file means nothing until a later start has been seen to
// work.
extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string dornell = "HKEY_LOCAL_MACHINE\\SOFTWARE\\DornellScan";
const std::string tavrin = "HKEY_LOCAL_MACHINE\\SOFTWARE\\TavrinScan";

class InstalledEdition : public ::testing::Test {
protected:
    void SetUp() override {
        // TMPDIR must be set. The folder carries the test's name, so tests do not share files, and
        // leftovers of an earlier run are removed before it is created again.
        dir = fs::path(std::getenv("TMPDIR")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Values recorded by an earlier test would otherwise still be read by this one.
        fs::remove(kx::registry::file_path());
    }
    void TearDown() override {
        // The check matters because child is -1 until a test starts a process, and kill with -1
        // signals every process this user may signal.
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    // Records one value and then gives the file mode 0644, so a test that wants looser permissions
    // must change them after this call. The ASSERT leaves only this helper, so after a failed
    // write the test itself runs on.
    void set(const std::string& key, const std::string& name, const std::string& value) {
        ASSERT_EQ(kx::registry::set_string(key, name, value), kx::registry::status::ok);
        ::chmod(kx::registry::file_path().c_str(), 0644);
    }
    fs::path dir;
    pid_t child = -1;
};

TEST_F(InstalledEdition, VersionComesFromTheOemsKeyOnlyForTheScanner) {
    set(dornell, "AppVersion", "4.51");
    set(tavrin, "AppVersion", "9.9.9");
    char buf[16];
    // The text "4.51" needs four characters and a terminator: a size of 4 is refused with 1, and 5
    // is just enough.
    EXPECT_EQ(KxVersion_GetCurrVersion("Scanner", "Dornell", buf, 4), 1);
    ASSERT_EQ(KxVersion_GetCurrVersion("Scanner", "Dornell", buf, 5), 0);
    EXPECT_STREQ(buf, "4.51");
    ASSERT_EQ(KxVersion_GetCurrVersion("Scanner", "dornell", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "9.9.9");  // case-sensitive: another edition's key
    // A product other than the scanner, or an unknown maker, is no error: the call returns 0 and
    // gives the version 0.0.0.0.
    ASSERT_EQ(KxVersion_GetCurrVersion("Driver", "Dornell", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "0.0.0.0");
    ASSERT_EQ(KxVersion_GetCurrVersion("Scanner", "Pelmar", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "0.0.0.0");
    EXPECT_EQ(KxVersion_GetCurrVersion("Scanner", "Dornell", nullptr, 5), 3);
}

TEST_F(InstalledEdition, TheProgramRunsWhateverTheCaseOfItsRecordedPath) {
    const fs::path program = dir / "Inst" / "DornellScan2";
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sleep", program);
    std::string recorded = program.string();
    // Searching from the end changes the folder made above, even if TMPDIR holds the same text.
    // The recorded path then ends in INST/DornellScan2 while the file on disk is in
    // Inst/DornellScan2.
    const size_t at = recorded.rfind("Inst");
    recorded.replace(at, 4, "INST");
    set(dornell, "Application", recorded);

    // 7 is neither answer, so the 0 read afterwards must have been written by the call.
    int running = 7;
    ASSERT_EQ(KxVersion_GetAppStatus("Scanner", "Dornell", &running), 0);
    EXPECT_EQ(running, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("60"), nullptr};
    // Stored in the fixture's child, so TearDown ends the process even when a later ASSERT leaves
    // the test early.
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    ASSERT_EQ(KxVersion_GetAppStatus("Scanner", "Dornell", &running), 0);
    EXPECT_EQ(running, 1);
    ASSERT_EQ(KxVersion_GetAppStatus("Driver", "Dornell", &running), 0);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(KxVersion_GetAppStatus("Scanner", "Dornell", nullptr), 3);
}

TEST_F(InstalledEdition, RunAppStartsTheRecordedProgramOnlyFromATrustedFile) {
    const fs::path marker = dir / "started";
    // The blank in the name shows that the recorded path is used whole and not split into a
    // program and an argument.
    const fs::path program = dir / "program with blank";
    // Written aside and renamed, so the test never reads the marker half written.
    std::ofstream(program) << "#!/bin/sh\necho \"$#\" > '" << marker.string() << ".part' && mv '"
                           << marker.string() << ".part' '" << marker.string() << "'\n";
    fs::permissions(program, fs::perms(0755));
    set(dornell, "Application", program.string());

    ::chmod(kx::registry::file_path().c_str(), 0666);
    EXPECT_EQ(KxVersion_RunApp("Scanner", "Dornell"), 0);
    ::chmod(kx::registry::file_path().c_str(), 0644);
    EXPECT_EQ(KxVersion_RunApp("Scanner", "Dornell"), 0);
    // The script runs in its own process and may write its marker after RunApp has returned, so
    // the test polls instead of checking once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(marker));
    std::ifstream in(marker);
    std::string args;
    in >> args;
    EXPECT_EQ(args, "0");  // started once, with no arguments
    EXPECT_EQ(KxVersion_RunApp(nullptr, "Dornell"), 3);
}

// Waits (with a limit) for a file that a started program writes.
bool appears(const fs::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fs::exists(file);
}

// Writes a script that creates the marker when it runs. Mode 0755 leaves writing to the owner
// alone, which the control programs depend on; tests of refused programs loosen the permissions of
// the file or its folder separately.
void write_program(const fs::path& program, const fs::path& marker) {
    std::ofstream(program) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    fs::permissions(program, fs::perms(0755));
}

TEST_F(InstalledEdition, RunAppStartsOnlyAProgramNobodyElseCanChange) {
    const fs::path marker = dir / "started";
    const fs::path program = dir / "program";
    write_program(program, marker);
    set(dornell, "Application", program.string());
    fs::permissions(program, fs::perms(0775));  // the group may rewrite it
    // RunApp returns 0 here although the program must not start, so the result cannot tell the two
    // apart; only the marker can.
    EXPECT_EQ(KxVersion_RunApp("Scanner", "Dornell"), 0);
    fs::create_directories(dir / "open");
    fs::permissions(dir / "open", fs::perms(0777));  // others may swap it
    // The script itself keeps mode 0755, so the open folder is the one reason left to refuse it.
    write_program(dir / "open" / "program", marker);
    set(dornell, "Application", (dir / "open" / "program").string());
    EXPECT_EQ(KxVersion_RunApp("Scanner", "Dornell"), 0);

    // The control: a program of our own in our own folder starts.
    const fs::path control_marker = dir / "control";
    write_program(dir / "control-program", control_marker);
    set(dornell, "Application", (dir / "control-program").string());
    EXPECT_EQ(KxVersion_RunApp("Scanner", "Dornell"), 0);
    ASSERT_TRUE(appears(control_marker));
    // Checked only after the control has appeared, which gives a wrongly started earlier program
    // time to leave its marker.
    EXPECT_FALSE(fs::exists(marker));
}

// Another user flips a link in their own folder between a registry file of
// root's and one of theirs that names their script: run as root, RunApp must
// never start it (the check and the read are one open file, and the folder
// is checked too).
TEST_F(InstalledEdition, ARegistryLinkFlippedByAnotherUserNeverStartsTheirProgram) {
    const kxtest::second_user other;
    if (!other.available()) {
        GTEST_SKIP() << other.why_not();
    }
    const fs::path theirs = dir / "theirs";
    fs::create_directories(theirs);
    // Lets the other user pass through dir to reach their own folder, while dir itself stays
    // writable only by its owner.
    fs::permissions(dir, fs::perms(0755));
    const fs::path bad_marker = dir / "theirs-started";
    // The good file names /bin/true, so a start that follows the link at the right moment leaves
    // no trace. Only the bad file leads to a script that writes bad_marker.
    const fs::path good = dir / "good.ini", bad = theirs / "bad.ini", link = theirs / "registry.ini";
    std::ofstream(good) << "[" << dornell << "]\n\"Application\"=\"/bin/true\"\n";
    write_program(theirs / "script", bad_marker);
    std::ofstream(bad) << "[" << dornell << "]\n\"Application\"=\"" << (theirs / "script").string() << "\"\n";
    // Changing the owner normally needs root. The folder is handed over too, since the other user
    // must create and rename links in it.
    for (const auto& p : {theirs, bad, theirs / "script"}) {
        ASSERT_EQ(::chown(p.c_str(), other.uid(), other.gid()), 0);
    }
    ::chmod(bad.c_str(), 0644);
    ::chmod(good.c_str(), 0644);
    // Closing the write end is the stop signal for the flipper. While the parent holds it open,
    // the non-blocking read fails with a negative value and the loop goes on; after the close it
    // returns 0 and the loop ends. The flipper must first close its own inherited write end, or it
    // would never see that end of file.
    int done[2];
    ASSERT_EQ(::pipe2(done, O_NONBLOCK), 0);
    // Each new link is made under this second name and renamed over the real one, so once the
    // first is in place, the registry path always leads to one of the two files.
    const std::string tmp_link = (theirs / "next").string();
    const pid_t flipper = other.start([&] {
        ::close(done[1]);
        char byte = 0;
        for (bool to_bad = false; ::read(done[0], &byte, 1) < 0; to_bad = !to_bad) {
            ::symlink(to_bad ? bad.c_str() : good.c_str(), tmp_link.c_str());
            ::rename(tmp_link.c_str(), link.c_str());
        }
        return 0;
    });
    ::close(done[0]);
    setenv("KX_REGISTRY_FILE", link.c_str(), 1);
    // The window between a check and a later read is short: many tries (each
    // is quick when refused) so that a reading apart from the check loses.
    for (int attempt = 0; attempt < 3000; ++attempt) {
        EXPECT_EQ(KxVersion_RunApp("Scanner", "Dornell"), 0);
    }
    ::close(done[1]);
    // The 0 is the value the flipper's function returns, so it went on flipping until told to
    // stop.
    EXPECT_EQ(kxtest::second_user::wait(flipper), 0);

    // Anything started above has been started by now; a control program
    // started last shows when the started programs have had their turn.
    const fs::path control_marker = dir / "control";
    write_program(dir / "control-program", control_marker);
    // Leads away from the link before the control is recorded, so its path goes into a file the
    // other user does not own.
    setenv("KX_REGISTRY_FILE", good.c_str(), 1);
    set(dornell, "Application", (dir / "control-program").string());
    EXPECT_EQ(KxVersion_RunApp("Scanner", "Dornell"), 0);
    ASSERT_TRUE(appears(control_marker));
    EXPECT_FALSE(fs::exists(bad_marker));
}

TEST_F(InstalledEdition, MachineIdentityComesFromThePhysicalAdaptersInAnyOrder) {
    // Builds a folder laid out like /sys/class/net: one folder per adapter with its address file,
    // and a device entry only for physical ones.
    auto adapter = [&](const fs::path& net, const std::string& name, const std::string& mac, bool physical) {
        fs::create_directories(net / name);
        std::ofstream(net / name / "address") << mac << "\n";
        if (physical) {
            fs::create_directories(net / name / "device");
        }
    };
    // Folders a and b hold the same two physical adapters, made in opposite order and with
    // different letter case. The docker0 address would sort ahead of both if virtual adapters were
    // counted.
    adapter(dir / "a", "eth0", "00:1a:2b:3c:4d:5e", true);
    adapter(dir / "a", "wlan0", "F0:0D:00:00:00:01", true);
    adapter(dir / "a", "docker0", "ff:ff:ff:ff:ff:ff", false);
    adapter(dir / "b", "wlan0", "f0:0d:00:00:00:01", true);
    adapter(dir / "b", "eth0", "00:1a:2b:3c:4d:5e", true);
    const auto a = kx::version::collect_mac_texts((dir / "a").string());
    // The addresses come out in lower case, with dashes, and in descending order: f0 stands before
    // 00, although eth0 was created first. The first of them becomes the identity's mac.
    EXPECT_EQ(a, (std::vector<std::string>{"f0-0d-00-00-00-01", "00-1a-2b-3c-4d-5e"}));
    EXPECT_EQ(kx::version::identity_from(a, "1").localid,
              kx::version::identity_from(kx::version::collect_mac_texts((dir / "b").string()), "1").localid);
    EXPECT_EQ(kx::version::identity_from(a, "1").mac, "f0-0d-00-00-00-01");

    adapter(dir / "c", "lo", "00:00:00:00:00:00", false);
    const auto none = kx::version::collect_mac_texts((dir / "c").string());
    // Without a physical adapter the list is not empty but holds one all-zero address.
    EXPECT_EQ(none, std::vector<std::string>{"00-00-00-00-00-00"});
    EXPECT_EQ(kx::version::identity_from(none, "").localid, "40c71b724437d19b6b29beea445143c4");
}

}  // namespace
