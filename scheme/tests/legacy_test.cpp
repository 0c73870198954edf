/*
 * Runs the migration of an old Base64 JSON scheme file into one .cfg store per device, in freshly
 * made folders, and compares the files left behind. load opens a resulting store and value_hex
 * reads one option back, so expectations are about stored bytes. The return value and the fate of
 * scanner.schm are separate outcomes: a malformed device keeps the file but leaves the result
 * true, while a device that cannot be written to disk makes it false. Title, value and device name
 * conversions are also tested directly.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "legacy_migration.h"
#include "scanner_cfg.h"
#include "scheme_base64.h"
#include "scheme_hex.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace scheme_test;
using store_ptr = gb::ref_ptr<gb::scanner_cfg>;
using scheme_ptr = gb::ref_ptr<gb::sane_config_schm>;

const gb::legacy_callbacks standard{gb::legacy_value_convert, gb::legacy_title_to_name, nullptr};

// Takes the four bytes as they lie in memory. On a little-endian machine 300, which is 0x12C,
// gives "2C010000", the form of the literals used in the tables.
std::string hex_of_int(int32_t v) { return gb::to_hex(&v, 4); }

// A legacy file: Base64 of a JSON object with one member per device.
std::string legacy_text(const std::string& json) { return gb::base64().encode(json); }

// Keeps the store open beside the names read from it, so that a test can go on to query options or
// save changes.
struct loaded_store {
  std::vector<std::string> names;
  std::string current;
  store_ptr store;
};

loaded_store load(const std::string& path) {
  loaded_store out{{}, {}, store_ptr(new gb::scanner_cfg())};
  out.store->load_file(path.c_str());
  out.store->get_all_schemes(out.names);
  // Drops the list's first entry, leaving the schemes that the expectations name. The list must
  // not be empty here, since erasing begin() of an empty vector is undefined.
  out.names.erase(out.names.begin());
  out.current = out.store->get_current_scheme_name();
  return out;
}

std::string value_hex(gb::scanner_cfg* store, const char* scheme, const char* option) {
  scheme_ptr s(store->get_scheme(scheme));
  std::string bytes;
  if (!s || !s->get_config(option, bytes)) return "<none>";
  return gb::to_hex(bytes);
}

// Covers both shapes a device may have: an array, and a string that itself holds the array as JSON
// text. The first element is the header with cur_sel, the following ones are schemes. Some titles
// carry leading blanks, and one has no known name.
const char* two_devices = R"({
  "Scanner A - 1": [{"cur_sel": 1},
    {"scheme": "first", "opts": [{"name": "分辨率", "value": "300"}]},
    {"scheme": "second", "opts": [{"name": "  扫描区域左侧（mm）", "value": "12.5"},
                                  {"name": "颜色模式", "value": "彩色"},
                                  {"name": "自动纠偏", "value": "true"},
                                  {"name": "未知选项", "value": "x"}]}],
  "DevB": "[{\"cur_sel\":-1},{\"scheme\":\"only\",\"opts\":[{\"name\":\"伽马值\",\"value\":\"2.2\"}]}]"
})";

TEST(LegacyMigration, TwoDevicesBecomeTwoStoreFiles) {
  std::string dir = fresh_folder("two_devices");
  write_file(dir + "scanner.schm", legacy_text(two_devices));
  ASSERT_TRUE(gb::update_legacy_schemes((dir + "scanner.schm").c_str(), standard));

  EXPECT_EQ(files_below(dir), (std::vector<std::string>{"DevB.cfg", "Scanner A - 1.cfg", "scanner.schm_bk"}));
  auto a = load(dir + "Scanner A - 1.cfg");
  EXPECT_EQ(a.names, (std::vector<std::string>{"first", "second"}));
  // cur_sel counts the schemes from 0, so 1 selects "second"; the -1 of the other device selects
  // none of them and leaves the default scheme current.
  EXPECT_EQ(a.current, "second");
  EXPECT_EQ(value_hex(a.store.get(), "first", "resolution"), "2C010000");
  EXPECT_EQ(value_hex(a.store.get(), "second", "tl-x"), "00800C00");  // 12.5 * 65536 = 0x000C8000
  EXPECT_EQ(value_hex(a.store.get(), "second", "mode"), gb::to_hex(std::string("彩色")));
  EXPECT_EQ(value_hex(a.store.get(), "second", "is-anti-skew"), "01000000");
  // A title without a known name becomes the option name itself, and its value stays text: "x" is
  // the byte 78.
  EXPECT_EQ(value_hex(a.store.get(), "second", "未知选项"), "78");

  auto b = load(dir + "DevB.cfg");
  EXPECT_EQ(b.names, std::vector<std::string>{"only"});
  EXPECT_EQ(b.current, "默认设置");
  // The product is about 144179.2 and its fraction is cut off.
  EXPECT_EQ(value_hex(b.store.get(), "only", "gamma"), hex_of_int(144179));  // 2.2f * 65536
}

TEST(LegacyMigration, TitlesToNames) {
  // Leading blanks are ignored for known titles and stripped from unknown ones, which otherwise
  // pass through. Different titles may lead to one name, as the two "filter" rows show.
  const std::pair<const char*, const char*> cases[] = {
      {"分辨率", "resolution"},
      {"   进纸失败率", "feed-strength-value"},
      {"扫描区域下侧（mm）", "br-y"},
      {"穿孔移除—下侧", "is-rid-hole-b"},
      {"对折模式", "fold-type"},
      {"黑白图像反色输出（正常颜色为：0-黑色；1-白色）", "reverse-bw"},
      {"灰度或黑白图像 - 除色", "filter"},
      {"灰度或黑白图像 - 除色与增强", "filter"},
      {"搓纸阈值", "feed-strength-value"},
      {"扫描区域左侧(mm)", "扫描区域左侧(mm)"},  // ASCII parentheses: not the driver's title
      {"  unknown", "unknown"},
  };
  for (auto [title, name] : cases) EXPECT_EQ(gb::legacy_title_to_name(title), name) << title;
}

TEST(LegacyMigration, ValueEncodings) {
  struct value_case {
    const char* name;
    const char* text;
    std::string hex;
  };
  // The option name decides the encoding. Fixed-point options are scaled by 65536 and cut toward
  // zero: 0.1 gives 6553.6, stored as 6553, and 1e12 is held at the largest 32-bit value. Number
  // parsing stops at the first character that does not fit, so "300dpi" is 300 and "abc" is 0.
  // Only the exact words "true" and "false" become 1 and 0; "TRUE" stays text.
  const value_case cases[] = {
      {"tl-x", "12.5", "00800C00"},
      {"br-y", "-1.5", hex_of_int(-98304)},
      {"search-hole-range-l", "0.1", hex_of_int(6553)},
      {"feed-strength-value", "abc", hex_of_int(0)},
      {"gamma", " +2.5mm", hex_of_int(163840)},
      {"br-x", "1e12", hex_of_int(2147483647)},
      {"resolution", "300", "2C010000"},
      {"resolution", "300dpi", "2C010000"},
      {"brightness", "-20", hex_of_int(-20)},
      {"contrast", "x1", hex_of_int(0)},
      {"scan-count", "--3", hex_of_int(0)},
      {"is-split", "true", "01000000"},
      {"page", "false", "00000000"},
      {"page", "单面", gb::to_hex(std::string("单面"))},
      {"is-split", "TRUE", gb::to_hex(std::string("TRUE"))},
  };
  for (const auto& c : cases) {
    // The conversion rewrites its argument in place, so it works on a copy and the row keeps its
    // text for the failure message.
    std::string v = c.text;
    gb::legacy_value_convert(c.name, v);
    EXPECT_EQ(gb::to_hex(v), c.hex) << c.name << " " << c.text;
  }
}

// One legacy file content and the state expected after a single run. The result and the renaming
// are separate fields because a run can succeed as a whole while a failed device keeps the file in
// place.
struct run_case {
  const char* what;
  std::string json;
  bool result;
  bool renamed;                     // scanner.schm became scanner.schm_bk
  std::vector<std::string> stores;  // .cfg files afterwards
  std::string left = "";            // what scanner.schm holds afterwards when not renamed; "" unchanged
};

TEST(LegacyMigration, RunOutcomes) {
  // The header rules are uneven: an object without cur_sel, or with cur_sel as a string, fails its
  // device, while a header that is a plain text is accepted. In the row with two devices D2 is
  // stored and taken out of the legacy file, so only D1 remains in it.
  const run_case cases[] = {
      {"header without cur_sel fails the device", R"({"D1":[{"x":1},{"scheme":"s","opts":[]}]})", true, false, {}},
      {"header that is no JSON still converts", R"({"D1":["plain",{"scheme":"s","opts":[]}]})", true, true,
       {"D1.cfg"}},
      {"a device without elements converts to nothing", R"({"D1":[]})", true, true, {}},
      {"scheme without opts fails", R"({"D1":[{"cur_sel":0},{"scheme":"s"}]})", true, false, {}},
      {"a failing device does not stop the others", R"({"D1":[{"cur_sel":"0"}],"D2":[{"cur_sel":0}]})", true, false,
       {"D2.cfg"}, R"({"D1":[{"cur_sel":"0"}]})"},
      {"options without both strings are skipped",
       R"({"D1":[{"cur_sel":0},{"scheme":"s","opts":[{"name":"分辨率"},7,{"name":"分辨率","value":"600"}]}]})", true,
       true, {"D1.cfg"}},
      {"not JSON", "{\"D1\":", false, false, {}},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so that stores of an earlier row cannot show up in this one's list.
    std::string dir = fresh_folder("outcomes");
    write_file(dir + "scanner.schm", legacy_text(c.json));
    EXPECT_EQ(gb::update_legacy_schemes((dir + "scanner.schm").c_str(), standard), c.result) << c.what;
    EXPECT_EQ(exists(dir + "scanner.schm_bk"), c.renamed) << c.what;
    EXPECT_EQ(exists(dir + "scanner.schm"), !c.renamed) << c.what;
    if (!c.renamed) {
      // An empty left stands for the original JSON, so only the row whose file is rewritten has to
      // spell out its remainder.
      std::string left = c.left.empty() ? c.json : c.left;
      EXPECT_EQ(read_file(dir + "scanner.schm"), legacy_text(left)) << c.what;
    }
    std::vector<std::string> stores;
    for (const auto& f : files_below(dir))
      if (f.size() > 4 && f.compare(f.size() - 4, 4, ".cfg") == 0) stores.push_back(f);
    // A failing device must leave no store behind, not even a partial one; the list is compared as
    // a whole for that.
    EXPECT_EQ(stores, c.stores) << c.what;
  }
}

TEST(LegacyMigration, EmptyOrMissingFile) {
  std::string dir = fresh_folder("empty_legacy");
  write_file(dir + "scanner.schm", "");
  // An empty file counts as nothing to do: the result is true and the file is neither renamed nor
  // turned into a store. A missing file gives false.
  EXPECT_TRUE(gb::update_legacy_schemes((dir + "scanner.schm").c_str(), standard));
  EXPECT_EQ(files_below(dir), std::vector<std::string>{"scanner.schm"});
  EXPECT_FALSE(gb::update_legacy_schemes((dir + "none.schm").c_str(), standard));
  EXPECT_FALSE(gb::update_legacy_schemes("scanner.schm", standard));  // never relative to the current folder
}

TEST(LegacyMigration, MalformedDeviceIsRetriedAlone) {
  std::string dir = fresh_folder("retry");
  std::string path = dir + "scanner.schm";
  // An existing store of the same device, from before: the migration replaces it.
  store_ptr old(new gb::scanner_cfg());
  scheme_ptr s(new gb::sane_config_schm());
  old->add_scheme(s.get(), "stale");
  // Puts a scheme "stale" into the store before the migration. If the migration merged with an
  // existing store instead of replacing it, that name would turn up beside "new" below.
  ASSERT_EQ(old->save((dir + "Good.cfg").c_str()), 0);

  // "Bad" fails because its second element is the number 5 instead of a scheme object.
  write_file(path, legacy_text(R"({"Good":[{"cur_sel":0},{"scheme":"new","opts":[]}],"Bad":[{"cur_sel":0},5]})"));
  EXPECT_TRUE(gb::update_legacy_schemes(path.c_str(), standard));
  EXPECT_EQ(load(dir + "Good.cfg").names, std::vector<std::string>{"new"});
  EXPECT_FALSE(exists(dir + "Bad.cfg"));
  // The file stays for a later run, holding only the device that failed.
  EXPECT_EQ(gb::base64().decode(read_file(path)), R"({"Bad":[{"cur_sel":0},5]})");

  // The user changes the converted device's schemes; a later run leaves them alone.
  {
    auto good = load(dir + "Good.cfg");
    good.store->remove_scheme("new");
    ASSERT_EQ(good.store->save(), 0);
  }
  // Comparing the whole file text shows that the next run does not write this store at all. That
  // holds because the converted device has already left the legacy file; if it were still there,
  // "new" would come back.
  const std::string edited = read_file(dir + "Good.cfg");
  EXPECT_TRUE(gb::update_legacy_schemes(path.c_str(), standard));
  EXPECT_EQ(read_file(dir + "Good.cfg"), edited);
  EXPECT_TRUE(exists(path));

  // A header alone is enough for a device to convert, giving a store without schemes of its own.
  // With no failed device left, the legacy file is now renamed.
  write_file(path, legacy_text(R"({"Bad":[{"cur_sel":0}]})"));
  EXPECT_TRUE(gb::update_legacy_schemes(path.c_str(), standard));
  EXPECT_FALSE(exists(path));
  EXPECT_TRUE(exists(path + "_bk"));
  EXPECT_TRUE(exists(dir + "Bad.cfg"));
  EXPECT_EQ(read_file(dir + "Good.cfg"), edited);
}

// Fills the file system of a folder: what is left cannot hold a store.
void fill_up(const std::string& file) {
  // The assertion below leaves only this function when the file cannot be opened; the caller goes
  // on and its own expectations then fail.
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  // Once a whole block no longer fits, single bytes use up what remains, so that not even a small
  // store finds room.
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
}

// A migration that cannot store a device keeps the legacy file, says so, and
// the next start migrates.
void migrate_on_a_full_disk(const std::string& dir, const std::function<void()>& fill,
                            const std::function<void()>& make_room) {
  const std::string path = dir + "scanner.schm";
  const std::string legacy = legacy_text(two_devices);
  write_file(path, legacy);
  // Runs after the legacy file is written, which needs the space or the write permission that fill
  // takes away.
  fill();
  // Here the result is false, unlike for a malformed device: the content is good but could not be
  // stored, so the run itself failed.
  EXPECT_FALSE(gb::update_legacy_schemes(path.c_str(), standard));
  // The file must be unchanged byte for byte. Had a device been taken out of it without its store
  // being written, that device's schemes would be lost.
  EXPECT_EQ(read_file(path), legacy);
  EXPECT_FALSE(exists(path + "_bk"));
  EXPECT_FALSE(exists(dir + "DevB.cfg"));

  make_room();
  // The same call on the same file now completes, so the failed attempt left nothing behind that
  // blocks a retry.
  EXPECT_TRUE(gb::update_legacy_schemes(path.c_str(), standard));
  EXPECT_FALSE(exists(path));
  EXPECT_TRUE(exists(path + "_bk"));
  EXPECT_EQ(load(dir + "Scanner A - 1.cfg").names, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(load(dir + "DevB.cfg").names, std::vector<std::string>{"only"});
}

TEST(LegacyMigration, AFullDiskKeepsTheLegacyFileForTheNextStart) {
  std::string dir = fresh_folder("full_disk");
  // A small file system of our own, in a mount namespace of a child so that
  // nothing stays mounted whatever happens.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The order matters: the child first gets its own mount namespace, then makes all its mounts
    // private so that the new one does not spread back to the parent's, and only then mounts 64
    // KiB of tmpfs over the folder. Without the needed privilege one of the calls fails.
    const bool mounted = unshare(CLONE_NEWNS) == 0 &&
                         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
    // A code of its own, apart from 0 and 1, lets the parent tell "could not mount" from a failed
    // migration and take the other route.
    if (!mounted) _exit(77);
    migrate_on_a_full_disk(
        dir, [&] { fill_up(dir + "filler"); }, [&] { unlink((dir + "filler").c_str()); });
    // Failures recorded in the child stay in its copy of the memory, so the exit code carries them
    // to the parent. _exit ends the child here, without running the remaining tests a second time.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code to look at, so this comes before WEXITSTATUS is
  // used.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) != 77) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the migration on a full tmpfs failed (see above)";
    return;
  }
  // No mount here: a folder that cannot be written stands in for the full
  // disk, where the user is not root.
  if (geteuid() == 0) GTEST_SKIP() << "cannot mount a tmpfs, and root writes any folder";
  // Mode 0500 still lets the folder be listed and its files be read, but no file can be created or
  // renamed in it; 0700 gives that back.
  migrate_on_a_full_disk(
      dir, [&] { chmod(dir.c_str(), 0500); }, [&] { chmod(dir.c_str(), 0700); });
}

TEST(LegacyMigration, ExtraDataInsideTheFolderIsStoredAndMoved) {
  std::string dir = fresh_folder("extra_inside");
  const std::string tone(1312, '\x07');
  write_file(dir + "tone.dat", tone);
  write_file(dir + "scanner.schm",
             legacy_text(R"({"D":[{"cur_sel":0},{"scheme":"s","opts":[{"name":"启用色调曲线","value":"true","extra":")" +
                         dir + R"(tone.dat"}]}]})"));
  // The file named by "extra" goes into the store as a second option, named after the first with
  // "_data" added, and is then renamed with "_bk" like the legacy file.
  ASSERT_TRUE(gb::update_legacy_schemes((dir + "scanner.schm").c_str(), standard));
  EXPECT_EQ(files_below(dir), (std::vector<std::string>{"D.cfg", "scanner.schm_bk", "tone.dat_bk"}));
  auto d = load(dir + "D.cfg");
  EXPECT_EQ(value_hex(d.store.get(), "s", "is-custom-gamma"), "01000000");
  EXPECT_EQ(value_hex(d.store.get(), "s", "is-custom-gamma_data"), gb::to_hex(tone));
}

// A crafted legacy file must not reach outside the configuration folder.
TEST(LegacyMigration, CraftedPathsChangeNothingOutsideTheFolder) {
  std::string root = fresh_folder("crafted");
  std::string dir = root + "Cfg/";
  std::string outside = root + "outside/";
  fs::create_directories(dir);
  fs::create_directories(outside);
  write_file(outside + "secret.txt", "secret");
  write_file(root + "sibling.cfg", "keep");
  // One link stands for a file and one for a folder, so a path can look as if it stayed inside the
  // folder while its target lies elsewhere.
  fs::create_symlink(outside + "secret.txt", dir + "link.dat");
  fs::create_symlink(outside, dir + "linkdir");

  auto opt = [](const std::string& extra) {
    return R"({"name":"启用色调曲线","value":"true","extra":")" + extra + R"("})";
  };
  // Seven values for "extra": an absolute path outside, one leaving by "..", one through each
  // link, a relative one, a path with a drive letter, and the folder itself. None of them may be
  // read or moved.
  std::string opts = opt(outside + "secret.txt") + "," + opt(dir + "../outside/secret.txt") + "," +
                     opt(dir + "link.dat") + "," + opt(dir + "linkdir/secret.txt") + "," + opt("../outside/secret.txt") +
                     "," + opt("C:\\\\Users\\\\x\\\\tone.dat") + "," + opt(dir);
  std::string good = R"([{"cur_sel":0},{"scheme":"s","opts":[)" + opts + "]}]";
  // The same valid content stands under seven device names, so the name alone decides. Six are
  // refused: those with a separator, the one that is only dots and the empty one.
  std::string json = R"({"Good":)" + good + R"(,"../sibling":)" + good + R"(,"../../escape":)" + good +
                     R"(,"a/b":)" + good + R"(,"..":)" + good + R"(,"":)" + good + R"(,"a\\b":)" + good + "}";
  write_file(dir + "scanner.schm", legacy_text(json));

  // Both listings are taken after the legacy file is written, so the run itself is the only source
  // of a difference.
  auto before_outside = files_below(outside);
  auto before_root = files_below(root);
  EXPECT_TRUE(gb::update_legacy_schemes((dir + "scanner.schm").c_str(), standard));

  EXPECT_EQ(files_below(outside), before_outside);
  EXPECT_EQ(read_file(outside + "secret.txt"), "secret");
  EXPECT_EQ(read_file(root + "sibling.cfg"), "keep");
  // Only the good device converted; the refused names keep the legacy file for
  // a later run, and the links stay where they were.
  EXPECT_EQ(files_below(dir), (std::vector<std::string>{"Good.cfg", "link.dat", "scanner.schm"}));
  // The listing above does not show the link to a folder, so it is checked on its own.
  EXPECT_TRUE(fs::is_symlink(dir + "linkdir"));
  auto stored = load(dir + "Good.cfg");
  EXPECT_EQ(value_hex(stored.store.get(), "s", "is-custom-gamma"), "01000000");
  // Refusing the extra file does not cost the option: its value is stored as usual and only the
  // "_data" companion is absent.
  EXPECT_EQ(value_hex(stored.store.get(), "s", "is-custom-gamma_data"), "<none>");
  std::vector<std::string> all_root = files_below(root);
  std::vector<std::string> expected_root = before_root;
  // The one new file allowed in the whole tree. Sorting puts it where the listing has it.
  expected_root.push_back("Cfg/Good.cfg");
  std::sort(expected_root.begin(), expected_root.end());
  EXPECT_EQ(all_root, expected_root);
}

std::string model_part(const std::string& id) { return "DS-" + id + " - " + id; }

TEST(LegacyMigration, ChineseMakerNamesAreRewritten) {
  // A row holds the maker's old name, its replacement and a function for the model part. For the
  // first name below the text after the em dash and "D" is "500", which model_part turns into
  // "DS-500 - 500".
  gb::legacy_name_rules rules{"D", {{"多奈尔", "Dornell ", model_part}, {"老牌", "Oldco ", model_part}}};
  EXPECT_EQ(gb::rewrite_legacy_device_name("多奈尔扫描仪—D500", rules), "Dornell DS-500 - 500");
  EXPECT_EQ(gb::rewrite_legacy_device_name("老牌文档扫描仪—D21", rules), "Oldco DS-21 - 21");
  EXPECT_EQ(gb::rewrite_legacy_device_name("多奈尔扫描仪-D500", rules), "");  // no em dash: no marker
  EXPECT_EQ(gb::rewrite_legacy_device_name("别家扫描仪—D500", rules), "");    // no maker row
  // Rewriting passes the id on as it is, separators included. The refusal comes later, when a file
  // name is needed: the run below stores one device and keeps the legacy file for the other.
  EXPECT_EQ(gb::rewrite_legacy_device_name("多奈尔扫描仪—D../../x", rules), "Dornell DS-../../x - ../../x");

  std::string dir = fresh_folder("maker_names");
  write_file(dir + "scanner.schm",
             legacy_text(R"({"多奈尔扫描仪—D500":[{"cur_sel":-1}],"多奈尔扫描仪—D../../x":[{"cur_sel":-1}]})"));
  EXPECT_TRUE(gb::update_legacy_schemes((dir + "scanner.schm").c_str(), standard, rules));
  EXPECT_EQ(files_below(dir), (std::vector<std::string>{"Dornell DS-500 - 500.cfg", "scanner.schm"}));
  // This edition has no maker rows: such a name is refused and the file kept.
  write_file(dir + "scanner.schm", legacy_text(R"({"多奈尔扫描仪—D500":[{"cur_sel":-1}]})"));
  EXPECT_TRUE(gb::update_legacy_schemes((dir + "scanner.schm").c_str(), standard));
  EXPECT_TRUE(exists(dir + "scanner.schm"));
}

}  // namespace
