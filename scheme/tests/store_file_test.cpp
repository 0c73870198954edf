/*
 * Saves and loads scheme stores through real files and checks what reaches the disk, then checks
 * the helpers that choose the configuration folder and the file stem. Each store test works in its
 * own fresh folder and compares results with golden files, with literal text or with what base64,
 * jq and xxd read back. A file holds the base64 of the store's JSON text. A store also remembers
 * the folder and stem it was last loaded from, and save() without a path writes there, so several
 * tests depend on load_file coming before save.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scanner_cfg.h"
#include "scheme_file_io.h"
#include "scheme_base64.h"
#include "scheme_paths.h"
#include "scheme_version.h"
#include "test_files.h"

namespace {

using namespace scheme_test;
using store_ptr = gb::ref_ptr<gb::scanner_cfg>;
using scheme_ptr = gb::ref_ptr<gb::sane_config_schm>;

// The name is joined on without a separator, so SCHEME_GOLDEN_DIR has to end in a slash.
std::string golden(const char* name) { return read_file(std::string(SCHEME_GOLDEN_DIR) + name); }

// Ends in a slash so that a file name can be appended directly. If getcwd fails the result is
// empty, and the joined name is then relative, which still means the current folder.
std::string cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) + "/" : std::string();
}

// The store of the format's example: scheme "A" holds resolution 300 and is current.
store_ptr example_store() {
  store_ptr store(new gb::scanner_cfg());
  scheme_ptr a(new gb::sane_config_schm());
  // The value is passed as its four raw bytes. On a little-endian machine 300, or 0x12C, is 2C 01
  // 00 00, which the store writes as "2C010000".
  int32_t dpi = 300;
  a->set_config("resolution", &dpi, 4, false);
  store->add_scheme(a.get(), "A");
  store->select_scheme("A");
  return store;
}

TEST(SchemeFile, NewStoreEqualsItsGolden) {
  std::string dir = fresh_folder("new_store");
  store_ptr store(new gb::scanner_cfg());
  EXPECT_EQ(store->to_text(false), golden("new_store.json"));
  ASSERT_EQ(store->save((dir + "new.cfg").c_str()), 0);
  // Decoding the whole file gives exactly the golden JSON, so nothing but the encoded text may be
  // written, not even a header.
  EXPECT_EQ(gb::base64().decode(read_file(dir + "new.cfg")), golden("new_store.json"));
}

TEST(SchemeFile, ExampleStoreEqualsItsGoldenByteForByte) {
  std::string dir = fresh_folder("example");
  auto store = example_store();
  EXPECT_EQ(store->to_text(false), golden("example_store.json"));
  ASSERT_EQ(store->save((dir + "Scanner 501.cfg").c_str()), 0);
  // This compares the encoded bytes themselves, so a change in the base64 layout shows up here
  // even where the decoded JSON would stay the same.
  EXPECT_EQ(read_file(dir + "Scanner 501.cfg"), golden("example_store.cfg"));
}

TEST(SchemeFile, OutsideToolsReadTheMembersInOrder) {
  std::string dir = fresh_folder("jq");
  auto store = example_store();
  // The second scheme is added but not selected, so "cur" still points at "A". Its non-ASCII name
  // and value show that both go out as hex of UTF-8.
  scheme_ptr b(new gb::sane_config_schm());
  b->set_config("mode", "彩色", std::strlen("彩色"), false);
  store->add_scheme(b.get(), "黑白");
  ASSERT_EQ(store->save((dir + "s.cfg").c_str()), 0);
  // Starts at a failing value, so the assertion below passes only if run reports a real exit
  // status of 0.
  int status = -1;
  // keys_unsorted keeps the file's own order, where plain keys would sort and hide it. The order
  // is "global", the named schemes as they were added, then the default scheme last.
  std::string keys = run("base64 -d '" + dir + "s.cfg' | jq -c 'keys_unsorted'", &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(keys, "[\"global\",\"41\",\"E9BB91E799BD\",\"E9BB98E8AEA4E8AEBEE7BDAE\"]\n");
  // Key "41" is the hex of "A". A "cur" of 0 is the position of "A" among the named schemes,
  // counted from 0.
  EXPECT_EQ(run("base64 -d '" + dir + "s.cfg' | jq -c '.global, .\"41\"'"),
            "{\"ver\":\"4.51\",\"cur\":0}\n{\"resolution\":\"2C010000\"}\n");
  // The value is the hex of the text's UTF-8 bytes.
  EXPECT_EQ(run("base64 -d '" + dir + "s.cfg' | jq -r '.E9BB91E799BD.mode' | xxd -r -p"), "彩色");
}

TEST(SchemeFile, RoundTripThroughAFile) {
  std::string dir = fresh_folder("round_trip");
  auto store = example_store();
  ASSERT_EQ(store->save((dir + "dev 1a.cfg").c_str()), 0);

  store_ptr loaded(new gb::scanner_cfg());
  // Loading also records the folder and the stem, here "dev 1a" without ".cfg". The save() further
  // down relies on them.
  EXPECT_EQ(loaded->load_file((dir + "dev 1a.cfg").c_str()), 0);
  EXPECT_EQ(loaded->folder(), dir);
  EXPECT_EQ(loaded->file_stem(), "dev 1a");
  EXPECT_EQ(loaded->to_text(false), golden("example_store.json"));
  EXPECT_EQ(loaded->get_current_scheme_name(), "A");

  // "A" is both the current scheme and the only named one. Removing it sends "cur" back to -1, so
  // the saved file must equal that of a new store.
  loaded->remove_scheme("A");
  ASSERT_EQ(loaded->save(), 0);  // to its own file
  EXPECT_EQ(gb::base64().decode(read_file(dir + "dev 1a.cfg")), golden("new_store.json"));
  EXPECT_EQ(files_below(dir), std::vector<std::string>{"dev 1a.cfg"});  // no temporary file left
}

TEST(SchemeFile, ForeignVersionSurvivesASave) {
  std::string dir = fresh_folder("version");
  // The members stand in the order the store writes them, "global" first and the default scheme
  // last, so the saved text can be compared whole. The version must stay "4.20" and not become the
  // store's own "4.51".
  const std::string text = R"({"global":{"ver":"4.20","cur":-1},"E9BB98E8AEA4E8AEBEE7BDAE":{"a":"00"}})";
  write_file(dir + "old.cfg", gb::base64().encode(text));
  store_ptr store(new gb::scanner_cfg());
  store->load_file((dir + "old.cfg").c_str());
  ASSERT_EQ(store->save(), 0);
  EXPECT_EQ(gb::base64().decode(read_file(dir + "old.cfg")), text);
}

TEST(SchemeFile, TextThatIsNotJsonLeavesAnErrorFileBesideTheFile) {
  std::string dir = fresh_folder("err_cfg");
  // Noted at the start for the last check of this test, that no error file was dropped into the
  // current folder.
  const std::string here = cwd();
  write_file(dir + "bad.cfg", gb::base64().encode("{broken"));
  write_file(dir + "empty.cfg", "");

  store_ptr store(new gb::scanner_cfg());
  // load_file returns 0 even for broken content. The failure shows in err_cfg.txt, which receives
  // the decoded text and not the base64, while the store keeps its schemes and takes the new stem.
  EXPECT_EQ(store->load_file((dir + "bad.cfg").c_str()), 0);
  EXPECT_EQ(read_file(dir + "err_cfg.txt"), "{broken");
  EXPECT_EQ(store->to_text(false), golden("new_store.json"));
  EXPECT_EQ(store->file_stem(), "bad");

  // The second failure overwrites the error file: it held "{broken" and is now empty. Its
  // existence is checked apart from its content for that reason.
  EXPECT_EQ(store->load_file((dir + "empty.cfg").c_str()), 0);
  EXPECT_TRUE(exists(dir + "err_cfg.txt"));
  EXPECT_EQ(read_file(dir + "err_cfg.txt"), "");
  EXPECT_EQ(store->to_text(false), golden("new_store.json"));

  // A store that was never given a file writes no error file at all, and the
  // SANE library's form never does.
  store_ptr text_only(new gb::scanner_cfg());
  // Unlike load_file, load_mem hands the parse failure back to its caller.
  EXPECT_EQ(text_only->load_mem("nope", false), gb::scheme_err_invalid);
  std::string other = fresh_folder("err_cfg_layer");
  write_file(other + "bad.cfg", "!!!!");
  store_ptr layer(new gb::scanner_cfg(gb::store_form::base64_members));
  layer->load_file((other + "bad.cfg").c_str());
  EXPECT_EQ(files_below(other), std::vector<std::string>{"bad.cfg"});
  EXPECT_FALSE(exists(here + "err_cfg.txt"));
}

TEST(SchemeFile, UnreadableFileKeepsTheSchemesButTakesTheName) {
  std::string dir = fresh_folder("missing");
  auto store = example_store();
  // The failed read leaves "A" in place but redirects the store. The next save() therefore creates
  // none.cfg with the schemes held in memory.
  EXPECT_EQ(store->load_file((dir + "none.cfg").c_str()), 0);
  EXPECT_EQ(store->get_current_scheme_name(), "A");
  EXPECT_EQ(store->folder(), dir);
  EXPECT_EQ(store->file_stem(), "none");
  ASSERT_EQ(store->save(), 0);
  EXPECT_TRUE(exists(dir + "none.cfg"));
  // A folder is not a file.
  EXPECT_EQ(store->load_file(dir.c_str()), 0);
  EXPECT_EQ(store->get_current_scheme_name(), "A");
}

// A huge file or a FIFO in a store's place is refused with a log line, at once.
TEST(SchemeFile, OversizedFilesAndFifosAreNotRead) {
  const std::string dir = fresh_folder("refused_files");
  const std::string big = dir + "big.cfg";
  store_ptr source(new gb::scanner_cfg());
  scheme_ptr s(new gb::sane_config_schm());
  source->add_scheme(s.get(), "A");
  ASSERT_EQ(source->save(big.c_str()), 0);
  // Growing a valid store by truncate keeps its start readable, so size is the one reason to
  // refuse it. One byte past the limit tests the boundary.
  ASSERT_EQ(truncate(big.c_str(), off_t(gb::max_scheme_file_bytes) + 1), 0);
  const std::string fifo = dir + "fifo.cfg";
  // The FIFO has no writer. A plain blocking open for reading would wait forever, so a regression
  // here appears as a hung test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {big, fifo}) {
    SCOPED_TRACE(path);
    store_ptr store(new gb::scanner_cfg());
    testing::internal::CaptureStderr();
    EXPECT_EQ(store->load_file(path.c_str()), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(path + " refused"), std::string::npos) << log;
    std::vector<std::string> all;
    store->get_all_schemes(all);
    // The big file was saved with a scheme "A", so a count of 2 would mean that it had been read
    // after all.
    EXPECT_EQ(all.size(), 1u);  // the default scheme alone
  }
}

TEST(SchemeFile, SaveFailures) {
  std::string dir = fresh_folder("save_fail");
  auto store = example_store();
  // Missing parent folders are not created; save reports a nonzero code instead.
  EXPECT_EQ(store->save((dir + "no/such/folder/x.cfg").c_str()), 2);
  EXPECT_EQ(store->save("relative.cfg"), gb::scheme_err_invalid);
  EXPECT_FALSE(exists(cwd() + "relative.cfg"));
  store_ptr unnamed(new gb::scanner_cfg());
  EXPECT_EQ(unnamed->save(), gb::scheme_err_invalid);
  // A relative path read gives a stem but no target: nothing lands in the current folder.
  unnamed->load_file("cur.cfg");
  EXPECT_EQ(unnamed->file_stem(), "cur");
  EXPECT_EQ(unnamed->save(), gb::scheme_err_invalid);
  EXPECT_FALSE(exists(cwd() + "cur.cfg"));
  // A target that is a folder fails and leaves nothing behind.
  std::string target = dir + "taken.cfg";
  // The target is a folder with another folder inside, so a file cannot replace it. files_below
  // lists files and not folders, hence the empty list expected below.
  std::filesystem::create_directories(target + "/inner");
  EXPECT_NE(store->save(target.c_str()), 0);
  EXPECT_EQ(files_below(dir), std::vector<std::string>{});
}

TEST(SchemePaths, ConfigurationFolder) {
  const char* saved_config = std::getenv("XDG_CONFIG_HOME");
  const char* saved_home = std::getenv("HOME");
  // Copied before the first setenv, because changing the environment may invalidate the pointers
  // that getenv returned.
  std::string keep_config = saved_config ? saved_config : "", keep_home = saved_home ? saved_home : "";

  setenv("XDG_CONFIG_HOME", "/x/conf", 1);
  EXPECT_EQ(gb::scheme_config_folder(), "/x/conf/DornellScan/Cfg/");
  // A relative XDG_CONFIG_HOME is ignored and the folder falls back to .config below HOME. With
  // neither variable set the result is empty.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  setenv("HOME", "/h", 1);
  EXPECT_EQ(gb::scheme_config_folder(), "/h/.config/DornellScan/Cfg/");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_EQ(gb::scheme_config_folder(), "");

  setenv("XDG_CONFIG_HOME", keep_config.c_str(), 1);
  setenv("HOME", keep_home.c_str(), 1);
}

TEST(SchemePaths, FileStemsFromDeviceNames) {
  struct stem_case {
    std::string name;
    unsigned pid;
    std::string stem;
  };
  // With a nonzero pid the stem is the first word plus the pid in lower-case hex, so 0x501 turns
  // "Scanner X - 1" into "Scanner 501". With pid 0 the whole name is kept. Slashes, backslashes,
  // leading dots and control characters are dropped in both cases. The literal before "c" is split
  // because \x7F would otherwise take the c as another hex digit.
  const stem_case cases[] = {
      {"Scanner X - 1", 0x501, "Scanner 501"},
      {"Dornell", 0xAB, "Dornell ab"},
      {"Scanner X - 1", 0, "Scanner X - 1"},
      {"../../etc/passwd", 0, "etcpasswd"},
      {"..\\..\\x y", 0, "x y"},
      {"a\nb\x01\x7F" "c", 0, "abc"},
      {"....//x", 7, "x 7"},
      {"多奈尔 DS-500", 0x501, "多奈尔 501"},
  };
  for (const auto& c : cases) EXPECT_EQ(gb::scheme_file_stem(c.name, c.pid), c.stem) << c.name;
}

}  // namespace
