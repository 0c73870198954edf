/*
 * Runs the registry's public calls against a real file and checks both the returned status and
 * what is left on disk. The fixture gives each of its tests a fresh folder and points
 * KX_REGISTRY_FILE at a file in it, so the calls and the test's own reads and writes meet at one
 * path. Some tests then aim the variable at other paths, and SetUp sets it again for the next one.
 * Two tests write from several threads or processes at once to show that no update gets lost. The
 * last test does not use the fixture and restores the variable itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "registry.h"

namespace fs = std::filesystem;
using kx::registry::status;

namespace {

// Neither of these two keys lies below the other, so a change to one must leave the other's values
// alone.
const std::string soft = "HKEY_LOCAL_MACHINE\\SOFTWARE\\DornellScan";
const std::string uninstall = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DornellScan";

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so tests do not share files. Nothing is
        // cleaned up at the end, which is why leftovers of an earlier run are removed here first.
        // TMPDIR has to be set.
        dir = fs::path(std::getenv("TMPDIR")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "registry.ini";
        setenv("KX_REGISTRY_FILE", file.c_str(), 1);
    }

    // Binary mode puts carriage returns and control bytes on disk exactly as given. The temporary
    // stream is closed at the end of the statement, so the text is on disk before the next
    // registry call.
    void write_file(const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string read_file() {
        std::ostringstream s;
        s << std::ifstream(file, std::ios::binary).rdbuf();
        return s.str();
    }

    fs::path dir;
    fs::path file;
};

TEST_F(Registry, RoundTripsStringsAndNumbers) {
    ASSERT_EQ(kx::registry::set_string(soft, "DriverPath", "/opt/dornell/driver"), status::ok);
    ASSERT_EQ(kx::registry::set_dword(soft, "Version", 0x451), status::ok);
    ASSERT_EQ(kx::registry::set_string(uninstall, "DisplayName", "DornellScan 4.51"), status::ok);
    // The empty name is the key's default value, which the file holds as @=.
    ASSERT_EQ(kx::registry::set_string(soft, "", "default value"), status::ok);
    // Mixes the characters the writer escapes (quote, backslash, newline, return) with ones it
    // leaves alone (tab, UTF-8, = ; and brackets), so an error on either side changes the text
    // read back.
    const std::string odd = "quote \" backslash \\ line\nreturn\r tab\t 多奈尔 = ; [x]";
    // The name holds a quote, '=' and '[' as well, so it survives only if names are quoted and
    // read up to their closing quote, not up to the first '='.
    ASSERT_EQ(kx::registry::set_string(soft, "odd \"name\" = [", odd), status::ok);
    // The largest number fills all eight hex digits, and zero below checks that it is told apart
    // from a missing value.
    ASSERT_EQ(kx::registry::set_dword(soft, "Max", 0xFFFFFFFFu), status::ok);
    ASSERT_EQ(kx::registry::set_dword(soft, "Zero", 0), status::ok);

    std::string s;
    uint32_t n = 1;
    EXPECT_EQ(kx::registry::get_string(soft, "DriverPath", s), status::ok);
    EXPECT_EQ(s, "/opt/dornell/driver");
    // Windows folds case in key paths and value names; a trailing backslash changes nothing.
    EXPECT_EQ(kx::registry::get_string("hkey_local_machine\\software\\dornellscan\\", "driverpath", s), status::ok);
    EXPECT_EQ(kx::registry::get_dword(soft, "Version", n), status::ok);
    EXPECT_EQ(n, 0x451u);
    EXPECT_EQ(kx::registry::get_dword(soft, "Max", n), status::ok);
    EXPECT_EQ(n, 0xFFFFFFFFu);
    EXPECT_EQ(kx::registry::get_dword(soft, "Zero", n), status::ok);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(kx::registry::get_string(uninstall, "DisplayName", s), status::ok);
    EXPECT_EQ(s, "DornellScan 4.51");
    EXPECT_EQ(kx::registry::get_string(soft, "", s), status::ok);
    EXPECT_EQ(s, "default value");
    EXPECT_EQ(kx::registry::get_string(soft, "odd \"name\" = [", s), status::ok);
    EXPECT_EQ(s, odd);

    // Overwriting changes the type too.
    ASSERT_EQ(kx::registry::set_string(soft, "version", "4.51"), status::ok);
    EXPECT_EQ(kx::registry::get_dword(soft, "Version", n), status::wrong_type);
    EXPECT_EQ(kx::registry::get_string(soft, "Version", s), status::ok);
    EXPECT_EQ(s, "4.51");
    // A number is not turned into text on request: the caller gets wrong_type.
    EXPECT_EQ(kx::registry::get_string(soft, "Max", s), status::wrong_type);
}

TEST_F(Registry, WritesAFileAPersonCanRead) {
    ASSERT_EQ(kx::registry::set_string(soft, "DriverPath", "C:\\x"), status::ok);
    ASSERT_EQ(kx::registry::set_dword(soft, "Version", 0x451), status::ok);
    // Compares the exact bytes: values in the order they were set, the one backslash of C:\x
    // doubled, and 0x451 padded to eight digits.
    EXPECT_EQ(read_file(), "[" + soft + "]\n\"DriverPath\"=\"C:\\\\x\"\n\"Version\"=dword:00000451\n");
}

TEST_F(Registry, MissingFileKeyOrValueIsNotFound) {
    // Start values that are checked again below, to show that a failed read leaves the caller's
    // variable untouched.
    std::string s = "kept";
    uint32_t n = 7;
    EXPECT_EQ(kx::registry::get_string(soft, "DriverPath", s), status::not_found);
    EXPECT_EQ(kx::registry::get_dword(soft, "Version", n), status::not_found);
    EXPECT_EQ(kx::registry::delete_value(soft, "Version"), status::not_found);
    EXPECT_EQ(kx::registry::delete_key(soft), status::not_found);
    EXPECT_FALSE(fs::exists(file));  // nothing to change, nothing written
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(n, 7u);

    ASSERT_EQ(kx::registry::set_dword(soft, "Version", 1), status::ok);
    EXPECT_EQ(kx::registry::get_string(soft, "Other", s), status::not_found);
    // Here the file exists but has no section for the key, unlike the calls above, where there was
    // no file at all.
    EXPECT_EQ(kx::registry::get_string(uninstall, "Version", s), status::not_found);

    // With the folder missing too, reading still means "not found". Writing reports io_error,
    // since the folder is not created for the caller.
    setenv("KX_REGISTRY_FILE", (dir / "no-folder" / "registry.ini").c_str(), 1);
    EXPECT_EQ(kx::registry::get_dword(soft, "Version", n), status::not_found);
    EXPECT_EQ(kx::registry::set_dword(soft, "Version", 1), status::io_error);
}

TEST_F(Registry, MalformedFileGivesWhatItCanAndKeepsTheRest) {
    // Each bad line fails in its own way. In "unterminated="x the '=' sits inside the quotes, so
    // none follows the name; 123456789 has nine digits; "[unclosed section" starts no section and
    // stays a kept line; "[]" names no key. The readable lines stand between them, one bare and
    // ending in \r\n, to show that a bad neighbour does not hide them.
    const std::string garbage = "stray line before any key\n"
                                "[" + soft + "]\n"
                                "no equals sign here\n"
                                "\"unterminated=\"x\n"
                                "\"BadNumber\"=dword:xyz\n"
                                "\"TooLong\"=dword:123456789\n"
                                "; a comment\n"
                                "Plain Name = plain text \r\n"
                                "@=\"the default\"\n"
                                "\"Good\"=dword:0000002a\n"
                                "[unclosed section\n"
                                "\x01\x02\xff\xfe binary\n"
                                "[]\n";
    write_file(garbage);
    uint32_t n = 0;
    std::string s;
    EXPECT_EQ(kx::registry::get_dword(soft, "Good", n), status::ok);
    // 0x2a is 42.
    EXPECT_EQ(n, 42u);
    EXPECT_EQ(kx::registry::get_string(soft, "plain name", s), status::ok);
    EXPECT_EQ(s, "plain text");
    EXPECT_EQ(kx::registry::get_string(soft, "", s), status::ok);
    EXPECT_EQ(s, "the default");
    // A value that cannot be parsed makes its line a kept one, so the name is not found at all;
    // wrong_type is for values that were read.
    EXPECT_EQ(kx::registry::get_dword(soft, "BadNumber", n), status::not_found);
    EXPECT_EQ(kx::registry::get_dword(soft, "TooLong", n), status::not_found);

    // Changing one value rewrites the whole file, which is when unread lines could get lost.
    ASSERT_EQ(kx::registry::set_dword(soft, "Good", 43), status::ok);
    const std::string after = read_file();
    // The bare "Plain Name" line is not in this list because the rewrite puts it in quotes.
    for (const char* kept : {"stray line before any key", "no equals sign here", "\"unterminated=\"x",
                             "\"BadNumber\"=dword:xyz", "; a comment", "[unclosed section", "\x01\x02\xff\xfe binary"}) {
        EXPECT_NE(after.find(kept), std::string::npos) << kept;
    }
    EXPECT_EQ(kx::registry::get_dword(soft, "Good", n), status::ok);
    EXPECT_EQ(n, 43u);

    // The length is given because a plain C string would end at the first NUL and leave the file
    // empty. The literal has eight characters, and the ninth byte is its own final NUL.
    write_file(std::string("\0\0\0[\0]=\"", 9));
    EXPECT_EQ(kx::registry::get_dword(soft, "Good", n), status::not_found);
    // The binary line comes before any section and is kept, so the new section is simply added
    // after it.
    EXPECT_EQ(kx::registry::set_dword(soft, "Good", 1), status::ok);
    EXPECT_EQ(kx::registry::get_dword(soft, "Good", n), status::ok);
}

TEST_F(Registry, DeletesValuesAndKeysWithTheirSubkeys) {
    const std::string sub = soft + "\\Models\\Fremo";
    // Begins with the same letters as soft but has no backslash after them, so it is a neighbour
    // and not a subkey.
    const std::string sibling = soft + "Extra";
    ASSERT_EQ(kx::registry::set_dword(soft, "A", 1), status::ok);
    ASSERT_EQ(kx::registry::set_dword(soft, "B", 2), status::ok);
    ASSERT_EQ(kx::registry::set_dword(sub, "C", 3), status::ok);
    ASSERT_EQ(kx::registry::set_dword(sibling, "D", 4), status::ok);
    uint32_t n = 0;

    // Deleting folds case as reading does: "a" removes "A", and B has to stay.
    EXPECT_EQ(kx::registry::delete_value(soft, "a"), status::ok);
    EXPECT_EQ(kx::registry::get_dword(soft, "A", n), status::not_found);
    EXPECT_EQ(kx::registry::get_dword(soft, "B", n), status::ok);

    EXPECT_EQ(kx::registry::delete_key("hkey_local_machine\\software\\DORNELLSCAN"), status::ok);
    EXPECT_EQ(kx::registry::get_dword(soft, "B", n), status::not_found);
    EXPECT_EQ(kx::registry::get_dword(sub, "C", n), status::not_found);
    EXPECT_EQ(kx::registry::get_dword(sibling, "D", n), status::ok);  // a name that only starts alike stays
    // The section is gone, so a second delete finds nothing to remove.
    EXPECT_EQ(kx::registry::delete_key(soft), status::not_found);
}

TEST_F(Registry, RefusesWhatTheFileCannotHold) {
    std::string s;
    EXPECT_EQ(kx::registry::set_dword("", "A", 1), status::bad_argument);
    // The literal is two backslashes, which are stripped as trailing ones and leave an empty key.
    EXPECT_EQ(kx::registry::set_dword("\\\\", "A", 1), status::bad_argument);
    // Keys stand between brackets without escaping, so a line break would cut the header in two.
    // In a text value the same character is escaped and allowed.
    EXPECT_EQ(kx::registry::set_dword("line\nbreak", "A", 1), status::bad_argument);
    // The explicit length keeps the NUL inside the string: 3 + 1 + 6 = 10 characters.
    EXPECT_EQ(kx::registry::set_string(soft, "A", std::string("nul\0inside", 10)), status::bad_argument);
    EXPECT_EQ(kx::registry::set_string(soft, std::string("n\0", 2), "x"), status::bad_argument);
    EXPECT_EQ(kx::registry::get_string("", "A", s), status::bad_argument);
    // The arguments are refused before anything is written, so no file appears.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Registry, ReplacesTheFileWhole) {
    ASSERT_EQ(kx::registry::set_dword(soft, "Version", 1), status::ok);
    // Sets a mode that the replacement has to copy; the check below would fail if the new file
    // just got default permissions.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    ASSERT_EQ(kx::registry::set_dword(soft, "Version", 2), status::ok);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed into place
    EXPECT_EQ(after.st_mode & 07777, 0600u);  // keeps its permissions
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        // The lock file may stay beside the registry between writes, so it is left out of the
        // count.
        if (e.path().filename() != "registry.ini.lock") {
            ++entries;  // no temporary file left behind
        }
    }
    EXPECT_EQ(entries, 1u);

    // A path that cannot be read as a file is never replaced.
    fs::remove(file);
    // A directory under the file's name makes the read fail in a way other than "missing". The
    // write must then give up instead of starting from an empty registry.
    fs::create_directory(file);
    EXPECT_EQ(kx::registry::set_dword(soft, "Version", 3), status::io_error);
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(Registry, ReadersNeverSeeAHalfWrittenFile) {
    // About 10,000 bytes of filler. Counter is added after the last value and so ends up behind
    // it, where a file cut short would lose it.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(kx::registry::set_string(soft, "Filler" + std::to_string(i), std::string(200, 'x')), status::ok);
    }
    // Has to exist before the reader starts, or its first not_found would count as a bad read.
    ASSERT_EQ(kx::registry::set_dword(soft, "Counter", 0), status::ok);
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!done) {
            uint32_t n = 0;
            if (kx::registry::get_dword(soft, "Counter", n) != status::ok) {
                ++bad;
            }
        }
    });
    // Writes to another key of the same file. Each set rewrites the whole file, so without locking
    // one writer would put back old values of the other.
    std::thread other_writer([&] {
        for (uint32_t i = 0; i < 100; ++i) {
            EXPECT_EQ(kx::registry::set_dword(uninstall, "Other", i), status::ok);
        }
    });
    for (uint32_t i = 1; i <= 100; ++i) {
        ASSERT_EQ(kx::registry::set_dword(soft, "Counter", i), status::ok);
    }
    other_writer.join();
    // Set only after both writers have finished, so the reader is active through all their writes.
    done = true;
    reader.join();
    EXPECT_EQ(bad, 0);
    uint32_t n = 0;
    EXPECT_EQ(kx::registry::get_dword(soft, "Counter", n), status::ok);
    EXPECT_EQ(n, 100u);
    EXPECT_EQ(kx::registry::get_dword(uninstall, "Other", n), status::ok);  // no write lost
    // The other writer's last value: its loop ends at 99, while the Counter loop includes 100.
    EXPECT_EQ(n, 99u);
}

TEST_F(Registry, WritersInSeveralProcessesLoseNothing) {
    // Four children write 50 values each, 200 different names in one section. All must be there at
    // the end, which needs a lock that works between processes and not just between threads.
    constexpr int processes = 4;
    constexpr int values = 50;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failed = 0;
            for (int v = 0; v < values; ++v) {
                const std::string name = "P" + std::to_string(p) + "V" + std::to_string(v);
                // Adds 1 for each failed call. A gtest failure in the child would not reach the
                // parent, so the result travels in the exit status.
                failed += kx::registry::set_dword(soft, name, uint32_t(p * 1000 + v)) != status::ok;
            }
            // The child must not return from the test body, or it would go on as a second test
            // runner. _exit also skips the exit handlers and stream buffers copied from the
            // parent.
            _exit(failed ? 1 : 0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int st = 0;
        ASSERT_EQ(waitpid(child, &st, 0), child);
        // WEXITSTATUS means something only after a normal exit, so a child killed by a signal
        // fails the first half.
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    for (int p = 0; p < processes; ++p) {
        for (int v = 0; v < values; ++v) {
            uint32_t n = 0;
            const std::string name = "P" + std::to_string(p) + "V" + std::to_string(v);
            EXPECT_EQ(kx::registry::get_dword(soft, name, n), status::ok) << name;
            // The number tells who wrote it: P2V7 must hold 2007.
            EXPECT_EQ(n, uint32_t(p * 1000 + v)) << name;
        }
    }
}

TEST_F(Registry, OversizedOrSpecialFilesAreRefusedNotRead) {
    uint32_t n = 0;
    // Far beyond any registry file: refused at once, left as it is.
    write_file("[" + soft + "]\n");
    // 64 MiB, sixteen times max_file_bytes. The file grows with zero bytes behind the header line.
    fs::resize_file(file, 64u << 20);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kx::registry::get_dword(soft, "Version", n), status::io_error);
    EXPECT_EQ(kx::registry::set_dword(soft, "Version", 1), status::io_error);
    // The time limit would show a call that works through the whole file before refusing it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The unchanged size proves that the refused set did not replace the file with a small new
    // one.
    EXPECT_EQ(fs::file_size(file), 64u << 20);

    // A FIFO in its place would block a reader for ever.
    fs::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(kx::registry::get_dword(soft, "Version", n), status::io_error);
    EXPECT_EQ(kx::registry::set_dword(soft, "Version", 1), status::io_error);
    // The FIFO is still there, so the failed write did not rename a regular file over it.
    EXPECT_TRUE(fs::is_fifo(file));
}

TEST_F(Registry, TrustedReadsComeOnlyFromAFileNobodyElseCanHaveWritten) {
    const std::string text = "[" + soft + "]\n\"Application\"=\"/opt/x\"\n";
    const fs::path real = dir / "real.ini";
    std::ofstream(real) << text;
    fs::create_directories(dir / "open");
    // Set explicitly because the umask usually takes the write bits for others away when a folder
    // is created.
    fs::permissions(dir / "open", fs::perms(0777));
    std::ofstream(dir / "open" / "registry.ini") << text;
    // The first three cases share real.ini. They differ in its mode or in being reached through a
    // link, so the content cannot be the reason for a refusal.
    const struct {
        const char* name;
        fs::path path;
        mode_t mode;
        bool trusted;
    } cases[] = {
        {"a private file", real, 0644, true},
        {"a file others may write", real, 0664, false},
        {"a symbolic link to a private file", dir / "link.ini", 0644, false},
        {"a file in a folder others may write", dir / "open" / "registry.ini", 0644, false},
        {"a missing file (nothing in it)", dir / "missing.ini", 0644, true},
    };
    fs::create_symlink(real, dir / "link.ini");
    // The mode is applied to real.ini in every round, which also undoes the 0664 of the second
    // case before the link is tried.
    for (const auto& c : cases) {
        ::chmod(real.c_str(), c.mode);
        setenv("KX_REGISTRY_FILE", c.path.c_str(), 1);
        kx::registry::snapshot values;
        std::string why, value;
        EXPECT_EQ(values.load_trusted(why), c.trusted) << c.name << ": " << why;
        const bool readable = values.get_string(soft, "Application", value) == status::ok;
        // The missing file loads successfully but holds no value, so a trusted load is readable
        // only if the path exists.
        EXPECT_EQ(readable, c.trusted && fs::exists(c.path)) << c.name;
        // A reason is given exactly when the load is refused; the missing file counts as success
        // and leaves why empty.
        EXPECT_EQ(c.trusted, why.empty()) << c.name;
    }
}

TEST(RegistryPath, FollowsTheVariable) {
    // Copied into a string because the pointer from getenv may no longer be valid after setenv.
    const std::string saved = std::getenv("KX_REGISTRY_FILE") ? std::getenv("KX_REGISTRY_FILE") : "";
    setenv("KX_REGISTRY_FILE", "/tmp/x/registry.ini", 1);
    EXPECT_EQ(kx::registry::file_path(), "/tmp/x/registry.ini");
    unsetenv("KX_REGISTRY_FILE");
    // The path used when the variable is not set.
    EXPECT_EQ(kx::registry::file_path(), "/etc/xdg/DornellScan/registry.ini");
    setenv("KX_REGISTRY_FILE", saved.c_str(), 1);
}

}  // namespace
