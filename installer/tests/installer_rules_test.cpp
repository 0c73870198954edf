// Tests of the installer helpers' rules: edition markers, command words, folder removal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "command_text.h"
#include "delete_tree.h"
#include "edition_rows.h"

namespace fs = std::filesystem;
using namespace kx::installer;

// Compares the installer helpers with fixed expected results. The first test covers choosing an
// edition from a command line and looking up its rows, the second splitting and unquoting words,
// both purely on returned values. The last builds a small tree under the TMPDIR folder, deletes
// part of it and looks at what is left on disk. No test relies on another having run.
TEST(InstallerRules, TheFirstMarkerInMarkerOrderWinsCaseSensitively) {
    const struct {
        const char* command_line;
        const char* edition;
    } cases[] = {
        {"/install OEM_NORRA x OEM_OMBREL", "OEM_OMBREL"},  // earlier in marker order, later in the line
        {"OEM_RAVENTO", "OEM_RAVENTO"},
        {"--edition=xOEM_TOLBINx", "OEM_TOLBIN"},           // a substring anywhere
        {"oem_ravento", ""},                                 // lower case: the default edition
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_edition(c.command_line), c.edition) << c.command_line;
    }
    EXPECT_EQ(prior_sweep_row("OEM_FENNOR"), nullptr);
    // ASSERT ends the test on null, since the next lines dereference the row.
    ASSERT_NE(prior_sweep_row("OEM_QUORBIT"), nullptr);
    EXPECT_EQ(prior_sweep_row("OEM_QUORBIT")->first_product_code,
              prior_sweep_row("OEM_QUORBIT")->second_product_code);
    EXPECT_NE(prior_sweep_row("")->first_product_code, prior_sweep_row("")->second_product_code);
    EXPECT_EQ(fresh_probe_row("OEM_RAVENTO").program_file, "DornellScan2");
    // An unknown edition yields the same program file as the empty name instead of failing.
    EXPECT_EQ(fresh_probe_row("unknown").program_file, fresh_probe_row("").program_file);
}

TEST(InstallerRules, CommandWordsAndUnquoting) {
    using words = std::vector<std::string>;
    EXPECT_EQ(split_command_line("\"/opt/old scan/setup\" -x  y"),
              (words{"\"/opt/old scan/setup\"", "-x", "y"}));
    // Quotes may open inside a word: the space between b and c does not split, and the marks stay
    // in the result.
    EXPECT_EQ(split_command_line("a\"b c\"d e"), (words{"a\"b c\"d", "e"}));
    EXPECT_EQ(split_command_line("   "), words{});
    EXPECT_EQ(unquote("\"/opt/old scan/setup\""), "/opt/old scan/setup");
    EXPECT_EQ(unquote("\"\"x\"\""), "x");
    EXPECT_EQ(unquote("\""), "\"");
    EXPECT_EQ(unquote("\"x"), "\"x");
}

TEST(InstallerRules, DeleteTreeNeverFollowsLinksAndRefusesShortPaths) {
    const fs::path root = fs::path(std::getenv("TMPDIR")) / "tree";
    fs::create_directories(root / "old" / "sub");
    fs::create_directories(root / "outside");
    std::ofstream(root / "outside" / "keep.txt") << "keep";
    std::ofstream(root / "old" / "sub" / "file") << "x";
    // Both links lead to the sibling folder "outside", so keep.txt would be lost if deletion went
    // through either.
    fs::create_directory_symlink(root / "outside", root / "old" / "sub" / "link");
    fs::create_symlink(root / "outside" / "keep.txt", root / "old" / "filelink");

    EXPECT_TRUE(delete_tree((root / "old").string()));
    EXPECT_FALSE(fs::exists(root / "old"));
    EXPECT_TRUE(fs::exists(root / "outside" / "keep.txt"));

    for (const char* refused : {"/", "/opt", "relative/path", "/tmp/../", "/opt/./x/.."}) {
        EXPECT_FALSE(delete_tree(refused)) << refused;
    }
    // Nothing to delete counts as success, and the empty path is not refused like the relative one
    // above.
    EXPECT_TRUE(delete_tree(""));
    EXPECT_TRUE(delete_tree((root / "missing").string()));
}
