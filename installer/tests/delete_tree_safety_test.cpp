// Tests that folder removal stays inside the folder it was given, against links and another user.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "delete_tree.h"
#include "second_user.h"

namespace fs = std::filesystem;
using namespace kx::installer;

namespace {

fs::path fresh_folder(const char* name) {
    const fs::path root = fs::path(std::getenv("TMPDIR")) / name;
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

void fill(const fs::path& folder, int files) {
    fs::create_directories(folder);
    for (int i = 0; i < files; ++i) {
        std::ofstream(folder / ("f" + std::to_string(i))) << "x";
    }
}

size_t count_entries(const fs::path& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

TEST(DeleteTreeSafety, FoldersOnTheWayMustBeRealFoldersNobodyElseMayWrite) {
    const fs::path root = fresh_folder("parents");
    fill(root / "elsewhere" / "inst", 3);
    fs::create_directory_symlink(root / "elsewhere", root / "via-link");
    // A link in a parent folder of the path is never followed.
    EXPECT_FALSE(delete_tree((root / "via-link" / "inst").string()));
    EXPECT_EQ(count_entries(root / "elsewhere" / "inst"), 3u);

    // A parent others may write could have its entries swapped by them.
    fill(root / "open" / "inst", 2);
    fs::permissions(root / "open", fs::perms(0777));
    EXPECT_FALSE(delete_tree((root / "open" / "inst").string()));
    EXPECT_TRUE(fs::exists(root / "open" / "inst" / "f1"));

    // A sticky folder of root's (as /tmp) keeps our entries ours.
    if (::geteuid() == 0) {
        fill(root / "sticky" / "inst", 2);
        fs::permissions(root / "sticky", fs::perms(01777));
        EXPECT_TRUE(delete_tree((root / "sticky" / "inst").string()));
        EXPECT_FALSE(fs::exists(root / "sticky" / "inst"));
    }

    // The folder itself others may write: refused too.
    fill(root / "inst-open", 1);
    fs::permissions(root / "inst-open", fs::perms(0777));
    EXPECT_FALSE(delete_tree((root / "inst-open").string()));
    EXPECT_TRUE(fs::exists(root / "inst-open" / "f0"));

    // A link given as the folder goes as a link.
    fs::create_directory_symlink(root / "elsewhere", root / "inst-link");
    EXPECT_TRUE(delete_tree((root / "inst-link").string()));
    EXPECT_FALSE(fs::is_symlink(root / "inst-link"));
    EXPECT_EQ(count_entries(root / "elsewhere" / "inst"), 3u);
}

TEST(DeleteTreeSafety, FoldersOfAnotherUserOnTheWayAreRefused) {
    const kxtest::second_user other;
    if (!other.available()) {
        GTEST_SKIP() << other.why_not();
    }
    const fs::path root = fresh_folder("owners");
    fill(root / "theirs" / "inst", 2);
    ASSERT_EQ(::chown((root / "theirs").c_str(), other.uid(), other.gid()), 0);
    EXPECT_FALSE(delete_tree((root / "theirs" / "inst").string()));
    EXPECT_TRUE(fs::exists(root / "theirs" / "inst" / "f1"));

    fill(root / "inst-theirs", 2);
    ASSERT_EQ(::chown((root / "inst-theirs").c_str(), other.uid(), other.gid()), 0);
    EXPECT_FALSE(delete_tree((root / "inst-theirs").string()));
    EXPECT_TRUE(fs::exists(root / "inst-theirs" / "f1"));
}

// Another user owns a folder inside the old installation and keeps swapping
// a sub-folder of it for a link to a folder of root's while the removal runs:
// nothing of root's folder may go, in any of the tries.
TEST(DeleteTreeSafety, ASubFolderSwappedForALinkDuringTheWalkNeverLeadsOutside) {
    const kxtest::second_user other;
    if (!other.available()) {
        GTEST_SKIP() << other.why_not();
    }
    const fs::path root = fresh_folder("race");
    const fs::path victim = root / "victim";
    constexpr int victim_files = 40;
    fill(victim, victim_files);
    const fs::path old = root / "old";
    const fs::path theirs = old / "theirs";
    constexpr int tries = 200;
    int swaps_seen = 0;
    for (int attempt = 0; attempt < tries; ++attempt) {
        fill(theirs / "d", victim_files);
        for (const auto& p : {theirs, theirs / "d"}) {
            ASSERT_EQ(::chown(p.c_str(), other.uid(), other.gid()), 0);
        }
        const std::string d = (theirs / "d").string(), aside = (theirs / "aside").string();
        int done[2];
        ASSERT_EQ(::pipe2(done, O_NONBLOCK), 0);
        const pid_t attacker = other.start([&] {
            ::close(done[1]);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            int swaps = 0;
            char byte = 0;
            // Until the removal has returned (its end of the pipe closes).
            while (std::chrono::steady_clock::now() < end && ::read(done[0], &byte, 1) < 0) {
                if (::rename(d.c_str(), aside.c_str()) != 0) {
                    break;  // the folder went: the removal reached it
                }
                if (::symlink(victim.c_str(), d.c_str()) == 0) {
                    ++swaps;
                    ::unlink(d.c_str());
                }
                ::rename(aside.c_str(), d.c_str());
            }
            return swaps > 0 ? 0 : 1;
        });
        ::close(done[0]);
        EXPECT_TRUE(delete_tree(old.string()));
        ::close(done[1]);
        swaps_seen += kxtest::second_user::wait(attacker) == 0 ? 1 : 0;
        ASSERT_EQ(count_entries(victim), static_cast<size_t>(victim_files)) << "try " << attempt;
        fs::remove_all(old);
    }
    EXPECT_GT(swaps_seen, 0) << "the other user never swapped the folder";
}

}  // namespace
