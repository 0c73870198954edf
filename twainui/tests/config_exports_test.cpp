// The configuration exports over the fake device: which scheme file a
// device gets, what applying a scheme sends, the store as text and back, and
// the one-time migration of the legacy file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>

#include "RyTwainUI.h"
#include "apply_scheme.h"
#include "config_store.h"
#include "fake_sane_device.h"
#include "sane_ex.h"
#include "scheme_base64.h"

namespace {

using fake::word;

// The result ends in a slash, so callers append a file name directly. XDG_CONFIG_HOME must be set
// before a test runs, because getenv's result goes straight into a std::string.
std::string cfg_folder() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/DornellScan/Cfg/"; }

// The strength option holds 4, defaults to 2 and refuses the automatic action, so a test can tell
// a kept value from a reset one. The resolution row names no default, so the fake device takes its
// starting 200 as one. Mode's size of 16 leaves room for 15 bytes and a terminator.
std::vector<fake::option_row> rows() {
  fake::option_row no_auto = fake::int_range("feed-strength", "Feed strength", {0, 5, 1}, 4);
  no_auto.default_value = word(2);
  no_auto.auto_allowed = false;
  fake::option_row resolution = fake::int_range("resolution", "Resolution", {100, 600, 1}, 200);
  fake::option_row mode = fake::string_list("mode", "Mode", {"24位彩色", "256级灰度", "黑白"}, "24位彩色");
  mode.size = 16;
  return {fake::group("Basic"), resolution, mode, fake::bool_option("is-custom-gamma", "Custom gamma", false),
          fake::bool_option("is-custom-area", "Custom area", false), no_auto};
}

// Maps each file name to its bytes, so comparing two results reveals a file that was added,
// removed, renamed or rewritten. A folder that cannot be opened gives an empty map.
std::map<std::string, std::string> files_in(const std::string& folder) {
  std::map<std::string, std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(folder + e->d_name, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      out[e->d_name] = bytes.str();
    }
    closedir(d);
  }
  return out;
}

void write_file(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete on return.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A store file with a named scheme "night" (resolution 300, gray) made current.
void write_store(const std::string& stem, int32_t resolution = 300) {
  std::system(("mkdir -p '" + cfg_folder() + "'").c_str());
  gb::ref_ptr<gb::scanner_cfg> store(twainui::make_store());
  auto* scheme = new gb::sane_config_schm();
  scheme->set_scheme_name("night");
  // Named so that the bytes outlive the call below, which takes a pointer and a length.
  const std::string r = word(resolution);
  scheme->set_config("resolution", r.data(), r.size(), false);
  scheme->set_config("mode", "256级灰度", strlen("256级灰度"), false);
  store->add_scheme(scheme, "night");
  // Gives up the reference obtained from new; the pointer is not used after this.
  scheme->release();
  store->select_scheme("night");
  // A failed ASSERT leaves this helper only; the calling test carries on and fails later on its
  // own checks.
  ASSERT_EQ(0, store->save((cfg_folder() + stem + ".cfg").c_str()));
}

// The table is a local copy, so its address is good for the length of this call. The caller frees
// the returned text with twain_ui_free.
char* apply_current(fake::device& device, const char* name) {
  const sane_api_table api = device.table();
  return apply_current_config(name, device.handle(), &api);
}

TEST(config_exports, a_device_gets_the_file_of_its_name_and_product_id) {
  struct row {
    const char* name;
    int product_id;
    const char* stem;
  };
  // With a product id, the expected stem is the name up to its first space plus the id in
  // lower-case hex: "DS500" with 0xA0 gives "DS500 a0". With id 0 the whole name is used, and the
  // last row shows dots and slashes dropped so that the file stays inside the folder.
  for (const row& r : {row{"Scanner X - 1", 0x1234, "Scanner 1234"}, row{"Scanner X - 1", 0, "Scanner X - 1"},
                       row{"DS500", 0xA0, "DS500 a0"}, row{"../../../escape/me", 0, "escapeme"}}) {
    SCOPED_TRACE(r.name);
    write_store(r.stem);
    fake::device device(rows());
    device.set_product_id(r.product_id);
    char* scheme = apply_current(device, r.name);
    EXPECT_STREQ("night", scheme);
    twain_ui_free(scheme);
    EXPECT_EQ(300, device.word_of("resolution"));
    EXPECT_EQ("256级灰度", device.value_of("mode"));
    gb::ref_ptr<gb::scanner_cfg> store = twainui::current_store();
    EXPECT_EQ(cfg_folder(), store->folder());
    // Each round writes the same scheme and earlier files stay in the folder, so it is the stem
    // that shows which file was opened.
    EXPECT_EQ(r.stem, store->file_stem());
  }
}

TEST(config_exports, a_device_without_a_file_gets_the_default_scheme) {
  fake::device device(rows());
  device.set_product_id(0x77);
  char* scheme = apply_current(device, "Nobody 7");
  EXPECT_STREQ("默认设置", scheme);
  twain_ui_free(scheme);
  // Every option went to its automatic value (the one refusing that kept its own).
  EXPECT_EQ(200, device.word_of("resolution"));
  // The default is 2, so 4 proves that the refused automatic action left the value alone.
  EXPECT_EQ(4, device.word_of("feed-strength"));
  const std::vector<fake::call> sets = device.sets();
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(SANE_ACTION_SET_AUTO, sets.front().action);
  // The fake logs fixed ids in hex, which is why this option appears as a number and not as a
  // name.
  EXPECT_EQ("0x885A", sets.back().option) << "the tone record is reset after the automatic values";
  const custom_tone_record initial = initial_tone_record();
  const custom_tone_record tone = device.tone();
  EXPECT_EQ(0, memcmp(&initial, &tone, sizeof tone));
}

TEST(config_exports, the_store_as_text_restores_the_device_and_leaves_the_files) {
  // The device below is called "Roundtrip X" with product id 9, which leads to this stem. 450
  // differs from the starting 200, so a restored value cannot be mistaken for an untouched one.
  write_store("Roundtrip 9", 450);
  fake::device device(rows());
  device.set_product_id(9);
  twain_ui_free(apply_current(device, "Roundtrip X"));
  char* text = get_config_content("Roundtrip X", 0);
  const std::string content = text;
  twain_ui_free(text);
  // "{}" is the answer while no store is loaded.
  EXPECT_NE("{}", content);
  const auto before = files_in(cfg_folder());

  const sane_api_table api = device.table();
  const std::string other = word(100);
  // Changes the device behind the store's back, so that 450 can come back only through the text.
  // The const_cast holds because the fake writes into the buffer on a set only for an inexact
  // answer, and no rule is set here.
  api.control_option_ex(device.handle(), static_cast<uintptr_t>(device.number_of("resolution")),
                        SANE_ACTION_SET_VALUE, const_cast<char*>(other.data()), nullptr);
  EXPECT_EQ(0, apply_given_config(content.c_str(), device.handle(), &api));
  EXPECT_EQ(450, device.word_of("resolution"));
  EXPECT_EQ(before, files_in(cfg_folder()));
  text = get_config_content(nullptr, 0);
  EXPECT_EQ(content, text);
  twain_ui_free(text);
  // A text that is no store is refused and changes nothing.
  EXPECT_NE(0, apply_given_config("not base64 at all", device.handle(), &api));
  EXPECT_EQ(450, device.word_of("resolution"));
}

TEST(config_exports, the_legacy_file_is_migrated_once) {
  std::system(("mkdir -p '" + cfg_folder() + "'").c_str());
  // cur_sel counts from zero over the entries after the first, so 1 selects "second" and its 600.
  const std::string legacy = R"({"Old One":[{"cur_sel":1},
      {"scheme":"first","opts":[{"name":"分辨率","value":"300"}]},
      {"scheme":"second","opts":[{"name":"分辨率","value":"600"}]}]})";
  write_file(cfg_folder() + "scanner.schm", gb::base64().encode(legacy));
  fake::device device(rows());
  char* scheme = apply_current(device, "Old One");
  EXPECT_STREQ("second", scheme);
  twain_ui_free(scheme);
  EXPECT_EQ(600, device.word_of("resolution"));
  auto files = files_in(cfg_folder());
  EXPECT_EQ(1u, files.count("scanner.schm_bk"));
  EXPECT_EQ(0u, files.count("scanner.schm"));
  // Once: the next open finds only the renamed file and the device's own.
  twain_ui_free(apply_current(device, "Old One"));
  // The maps hold contents as well as names, so a second migration that rewrote the device's file
  // would show here too.
  EXPECT_EQ(files, files_in(cfg_folder()));
}

// Scheme files come from outside: bad extra data is skipped, an overlong
// text is cut to the option's size.
TEST(config_exports, damaged_scheme_values_are_bounded) {
  fake::device device(rows());
  const sane_api_table api = device.table();
  gb::ref_ptr<gb::sane_config_schm> scheme(new gb::sane_config_schm());
  // The option's size is 16, so the expected result is 15 characters. The fake would store 16 if
  // the text arrived without a terminator, so the check covers the terminator as well.
  const std::string long_text(300, 'x');
  scheme->set_config("mode", long_text.data(), long_text.size(), false);
  const std::string short_gamma(100, '\x7F');
  // The last argument marks the bytes as extra data attached to the option, not as its value.
  scheme->set_config("is-custom-gamma", short_gamma.data(), short_gamma.size(), true);
  const std::string unit = word(7);
  scheme->set_config("is-custom-area", unit.data(), unit.size(), true);
  // This index is shared by the whole process. Starting from 1 makes a wrongly accepted 7 visible,
  // and the test leaves it at 2.
  area_unit_index = 1;
  apply_scheme_to_device(device.handle(), &api, scheme.get());
  EXPECT_EQ(std::string(15, 'x'), device.value_of("mode"));
  const custom_tone_record initial = initial_tone_record();
  const custom_tone_record tone = device.tone();
  EXPECT_EQ(0, memcmp(&initial, &tone, sizeof tone)) << "a 100-byte tone record is not applied";
  EXPECT_EQ(1, area_unit_index.load()) << "a unit beyond inches/mm/pixels is not taken";

  const std::string good_unit = word(2);
  // Stored under the same name, this must replace the 7 for the second apply to give 2.
  scheme->set_config("is-custom-area", good_unit.data(), good_unit.size(), true);
  apply_scheme_to_device(device.handle(), &api, scheme.get());
  EXPECT_EQ(2, area_unit_index.load());
}

}  // namespace
