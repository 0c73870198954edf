// Tests of the PriorSweep and FreshProbe programs over the registry stand-in and real processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "edition_rows.h"
#include "registry.h"
#include "second_user.h"

// Runs the real PriorSweep and FreshProbe programs as child processes and judges them by exit code
// and by what is left on disk. Each test gets its own folder under TMPDIR and starts with the
// registry file deleted. Shell scripts take the place of uninstallers and write their arguments to
// the file named by KX_TEST_RECORD, so a missing record means that no script ran. Copies of
// /bin/sleep serve as running editions. The environment set in SetUp reaches the children through
// environ.
extern char** environ;

namespace fs = std::filesystem;
using namespace kx::installer;

namespace {

// Ends in a backslash so that an entry name or product code can be appended directly.
const std::string uninstall_root = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string edition_key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\DornellScan";

// Does not wait, so the caller must pass the pid to finish to reap the child. argv[0] must be a
// path, because posix_spawn does not search PATH.
pid_t start(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ), 0) << argv[0];
    return pid;
}

// A child ended by a signal gives -1, which cannot be mistaken for one of the exit codes 0, 1 and
// 2.
int finish(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(const std::vector<std::string>& argv) { return finish(start(argv)); }

// A file that cannot be opened reads as empty text.
std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class InstallerPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(std::getenv("TMPDIR")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root);
        registry = kx::registry::file_path();
        // Removing a file that does not exist is no error here, so the first test needs no special
        // case.
        fs::remove(registry);
        record = root / "record.txt";
        setenv("KX_TEST_RECORD", record.c_str(), 1);
    }
    void TearDown() override {
        // The guard is needed because kill with pid -1 would signal every process this user may
        // signal.
        if (running > 0) {
            ::kill(running, SIGKILL);
            finish(running);
        }
    }

    // Sets mode 0644 after each write, because PriorSweep refuses a registry file that its group
    // may write. A test that wants a looser mode must change it after its last set.
    void set(const std::string& key, const std::string& name, const std::string& value) {
        ASSERT_EQ(kx::registry::set_string(key, name, value), kx::registry::status::ok);
        ::chmod(registry.c_str(), 0644);
    }

    // The mode is set explicitly to 0755, whatever the umask, since a script that others may write
    // would be refused.
    void write_script(const fs::path& path, const std::string& body) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms(0755));
    }

    // A program copied under the given name and started: a real process whose
    // program lives where the test says.
    void start_program_copy(const fs::path& as) {
        fs::create_directories(as.parent_path());
        // Throws when the target already exists, so each start needs a path that is free.
        fs::copy_file("/bin/sleep", as);
        // Only one pid is kept: a test must kill and reap the first copy before starting a second,
        // or TearDown would miss it.
        running = start({as.string(), "120"});
    }

    fs::path root, registry, record;
    pid_t running = -1;
};

TEST_F(InstallerPrograms, FreshProbeSeesTheProgramOnlyInItsInstallationFolderAndOnlyWhileItRuns) {
    const probe_row& row = fresh_probe_row("OEM_RAVENTO");
    set(uninstall_root + row.uninstall_entry, "InstallLocation", (root / "Inst").string() + "/");

    // The entry is there but no process is, and the extra switch does not disturb the search for
    // the marker.
    EXPECT_EQ(run({KX_FRESH_PROBE, "/VERYSILENT", "OEM_RAVENTO"}), 0);

    // The registered location is Inst/, so this also shows that a program in a sub-folder counts.
    start_program_copy(root / "Inst" / "bin" / row.program_file);
    EXPECT_EQ(run({KX_FRESH_PROBE, "OEM_RAVENTO"}), 2);
    EXPECT_EQ(run({KX_FRESH_PROBE, "OEM_FENNOR"}), 0);  // another edition's program
    fs::remove(root / "Inst" / "bin" / row.program_file);  // replaced by an upgrade while it runs
    // The process outlives its deleted file, and its name must still compare equal to program_file
    // for the answer to stay 2.
    EXPECT_EQ(run({KX_FRESH_PROBE, "OEM_RAVENTO"}), 2);
    ::kill(running, SIGKILL);
    // Reaping matters, as a killed child stays in the process table until it is waited for.
    finish(running);
    // Keeps TearDown from signalling a pid that is already reaped and may be reused.
    running = -1;
    EXPECT_EQ(run({KX_FRESH_PROBE, "OEM_RAVENTO"}), 0);

    // The name matches this time but the folder does not, so the answer is 0.
    start_program_copy(root / "other" / row.program_file);
    EXPECT_EQ(run({KX_FRESH_PROBE, "OEM_RAVENTO"}), 0);
}

// An older default edition: an InstallShield entry whose uninstaller lives in a
// folder with a blank in its name, its program folder, a start-menu folder
// and a desktop shortcut.
class PriorSweepOldEdition : public InstallerPrograms {
protected:
    void SetUp() override {
        // Must come first: it creates root and deletes the registry file that the set calls below
        // fill.
        InstallerPrograms::SetUp();
        row = prior_sweep_row("");
        // The words "old setup" are also what the uninstaller script searches for, so the other
        // registered paths must not contain them.
        setup = root / "old setup" / "setup";
        location = root / "old install";
        fs::create_directories(location / "bin");
        std::ofstream(location / "bin" / "data") << "x";
        // substr(1) drops the leading "/": joining an absolute path with the / operator would
        // discard root and name a real system folder.
        fs::create_directories(root / "programs" / row->start_menu_folder.substr(1));
        fs::create_directories(root / "desktop");
        std::ofstream(root / "desktop" / row->desktop_shortcut.substr(1)) << "[Desktop Entry]\n";
        set(edition_key, "CommonProgramsFolder", (root / "programs").string());
        set(edition_key, "CommonDesktopFolder", (root / "desktop").string());
        set(entry(), "InstallLocation", location.string() + "/");
        set(entry(), "UninstallString", "\"" + setup.string() + "\" -runfromtemp");
    }
    std::string entry() const { return uninstall_root + row->uninstall_entry; }

    // The uninstaller records how it was started and, when it works, removes
    // its own uninstall entry as a real one does.
    void write_uninstaller(bool removes_entry) {
        // The sed command deletes just the UninstallString line, whose path contains "old setup";
        // InstallLocation says "old install" and stays. That is enough, because PriorSweep takes
        // an entry as gone once its uninstall string is empty.
        write_script(setup, std::string("printf '%s\\n' \"$0\" \"$@\" > \"$KX_TEST_RECORD\"\n") +
                                (removes_entry ? "sed -i '/old setup/d' \"$KX_REGISTRY_FILE\"\n" : ""));
    }

    const prior_row* row = nullptr;
    fs::path setup, location;
};

TEST_F(PriorSweepOldEdition, AWorkingUninstallerRemovesTheEditionEverywhere) {
    write_uninstaller(true);
    // No product code of this row is registered, so both Windows Installer steps return 0 without
    // a configured command.
    EXPECT_EQ(run({KX_PRIOR_SWEEP}), 0);

    std::istringstream lines(read_file(record));
    std::string program, a1, a2, extra;
    std::getline(lines, program);
    std::getline(lines, a1);
    std::getline(lines, a2);
    // Three lines and no more: the "-runfromtemp" of the registered command is not passed on.
    EXPECT_FALSE(std::getline(lines, extra));
    // Run from a private staging copy, not from where the registry said.
    EXPECT_NE(fs::path(program).parent_path(), setup.parent_path());
    EXPECT_EQ(fs::path(program).filename(), "setup");
    EXPECT_EQ(a1, "-l0x0804");
    EXPECT_EQ(a2, "-removeonly");
    EXPECT_FALSE(fs::exists(program)) << "the staging folder is removed afterwards";

    EXPECT_FALSE(fs::exists(location));
    EXPECT_FALSE(fs::exists(root / "programs" / row->start_menu_folder.substr(1)));
    EXPECT_FALSE(fs::exists(root / "desktop" / row->desktop_shortcut.substr(1)));
    EXPECT_TRUE(fs::exists(setup)) << "the original uninstaller is not touched";
}

TEST_F(PriorSweepOldEdition, AnUninstallerThatLeavesItsEntryFailsAndNothingElseGoes) {
    write_uninstaller(false);
    EXPECT_EQ(run({KX_PRIOR_SWEEP}), 1);
    // The record proves that the script ran, so the 1 comes from the entry still being there and
    // not from a failed start. The script's own exit status does not decide.
    EXPECT_TRUE(fs::exists(record));
    EXPECT_TRUE(fs::exists(location / "bin" / "data"));
}

TEST_F(PriorSweepOldEdition, AnUninstallerThatCannotBeStagedFails) {
    // The failure is returned before the program folder is deleted.
    EXPECT_EQ(run({KX_PRIOR_SWEEP}), 1);  // no setup file to copy
    EXPECT_TRUE(fs::exists(location));
}

TEST_F(PriorSweepOldEdition, NothingRunsFromARegistryFileOthersCanWrite) {
    write_uninstaller(true);
    ::chmod(registry.c_str(), 0664);
    EXPECT_EQ(run({KX_PRIOR_SWEEP}), 1);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_TRUE(fs::exists(location));
}

TEST_F(PriorSweepOldEdition, NothingRunsThatAnotherUserCouldHaveRewritten) {
    write_uninstaller(true);
    fs::permissions(setup, fs::perms(0775));  // the group may rewrite the uninstaller
    EXPECT_EQ(run({KX_PRIOR_SWEEP}), 1);
    // Each mode is put back before the next try, so that every refusal has a single cause.
    fs::permissions(setup, fs::perms(0755));
    fs::permissions(setup.parent_path(), fs::perms(0777));  // others may swap it
    EXPECT_EQ(run({KX_PRIOR_SWEEP}), 1);
    fs::permissions(setup.parent_path(), fs::perms(0755));
    const kxtest::second_user other;
    if (other.available()) {
        ASSERT_EQ(::chown(setup.c_str(), other.uid(), other.gid()), 0);  // another user's uninstaller
        EXPECT_EQ(run({KX_PRIOR_SWEEP}), 1);
    }
    EXPECT_FALSE(fs::exists(record));
    EXPECT_TRUE(fs::exists(location / "bin" / "data"));
    // Skipping comes last because GTEST_SKIP leaves the test, and the checks above hold without a
    // second user too.
    if (!other.available()) {
        GTEST_SKIP() << "another user's uninstaller not tried: " << other.why_not();
    }
}

TEST_F(PriorSweepOldEdition, ARunningProgramStopsEverything) {
    write_uninstaller(true);
    // The running check comes before the uninstaller, hence exit code 2, no record and untouched
    // data.
    start_program_copy(location / "bin" / row->program_file);
    EXPECT_EQ(run({KX_PRIOR_SWEEP}), 2);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_TRUE(fs::exists(location / "bin" / "data"));
}

TEST_F(InstallerPrograms, WindowsInstallerProductsGoThroughTheConfiguredCommand) {
    // This edition has no InstallShield entry registered here, so the sweep passes that step with
    // 0 and goes on to the products.
    const prior_row* row = prior_sweep_row("OEM_QUORBIT");
    const std::string product = uninstall_root + row->first_product_code;
    set(product, "UninstallString", "MsiExec.exe /X" + row->first_product_code);

    // Without a command the product cannot be removed.
    EXPECT_EQ(run({KX_PRIOR_SWEEP, "OEM_QUORBIT"}), 1);

    // The product code is the command's last word; the same code comes twice
    // for this edition, and the second time finds nothing left to remove.
    const fs::path tool = root / "msi tool" / "remove";
    // Appending with >> would show a second run as a second line. The sed pattern removes the
    // UninstallString line holding the code in $1, which makes the product count as removed.
    write_script(tool, "echo \"$@\" >> \"$KX_TEST_RECORD\"\n"
                       "sed -i \"/^\\\"UninstallString\\\"=.*$1/d\" \"$KX_REGISTRY_FILE\"\n");
    set(edition_key, "MsiUninstallCommand", "\"" + tool.string() + "\"");
    fs::permissions(tool, fs::perms(0777));  // a command anyone may rewrite is not run
    EXPECT_EQ(run({KX_PRIOR_SWEEP, "OEM_QUORBIT"}), 1);
    EXPECT_FALSE(fs::exists(record));
    fs::permissions(tool, fs::perms(0755));
    EXPECT_EQ(run({KX_PRIOR_SWEEP, "OEM_QUORBIT"}), 0);
    // A single line shows that the second pass over the same code returned before starting the
    // command.
    EXPECT_EQ(read_file(record), row->first_product_code + "\n");
}

TEST_F(InstallerPrograms, EditionsWithoutARowHaveNothingToRemove) {
    set(edition_key, "MsiUninstallCommand", "/bin/false");
    ::chmod(registry.c_str(), 0666);  // never even read
    // Had the sweep gone on to load this file, its mode 0666 would have made the answer 1.
    EXPECT_EQ(run({KX_PRIOR_SWEEP, "OEM_NORRA"}), 0);
}

}  // namespace
