// Replays the host's side of every golden exchange against the emulated
// Brelo device; the device must answer byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "brelo_host.h"
#include "golden_transcript.h"
#include "brelo/page_image.h"

namespace {

std::vector<std::string> golden_files() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(BRELO_GOLDEN_DIR))
    if (e.path().extension() == ".txt") files.push_back(e.path().string());
  // Directory iteration has no defined order; sorting gives the test cases the same order on each
  // run and machine.
  std::sort(files.begin(), files.end());
  return files;
}

// "sheetN", "sheetN_blankback" or "sheetN_front": what the record must hold.
void check_record(const std::string& name, const std::vector<uint8_t>& record) {
  SCOPED_TRACE(name);
  const size_t cut = name.find('_');
  // The number starts after the five letters of "sheet". For "sheet12_front" cut is 7, so
  // substr(5, 2) gives 12 and kind is "front"; for "sheet3" there is no cut and the rest of the
  // name is the number. std::stoi throws if no digits follow.
  const int sheet = std::stoi(name.substr(5, cut == std::string::npos ? std::string::npos : cut - 5));
  const std::string kind = cut == std::string::npos ? "" : name.substr(cut + 1);
  auto s = brelo_test::split_record(record);
  ASSERT_TRUE(s.blocks_ok);
  int got_sheet = 0, side = -1;
  ASSERT_TRUE(kxsim::brelo::read_page_marker(s.front, got_sheet, side));
  EXPECT_EQ(got_sheet, sheet);
  EXPECT_EQ(side, 0);
  // A front-only record has no back blocks at all, whereas a blank back has blocks whose page
  // carries no marker.
  if (kind == "front") {
    EXPECT_TRUE(s.back.empty());
    return;
  }
  ASSERT_FALSE(s.back.empty());
  if (kind == "blankback") {
    EXPECT_FALSE(kxsim::brelo::read_page_marker(s.back, got_sheet, side));
    return;
  }
  ASSERT_TRUE(kxsim::brelo::read_page_marker(s.back, got_sheet, side));
  EXPECT_EQ(got_sheet, sheet);
  EXPECT_EQ(side, 1);
}

class brelo_golden : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { kxsim::reset(); }
  void TearDown() override { kxsim::reset(); }
};

TEST_P(brelo_golden, device_answers_byte_for_byte) {
  kxsim::golden::transcript t;
  std::string error;
  ASSERT_TRUE(kxsim::golden::load(GetParam(), t, &error)) << error;
  SCOPED_TRACE(t.title);
  ASSERT_TRUE(brelo_test::plug(t.device, &error)) << error;
  auto h = brelo_test::open_device();
  ASSERT_TRUE(h);
  auto r = kxsim::golden::replay(t, *h);
  ASSERT_TRUE(r.ok) << r.failure;
  // The content is checked after the replay: matching bytes prove the exchange, and the markers
  // prove that each named record holds the right sheet and sides.
  for (const auto& [name, bytes] : r.blobs) check_record(name, bytes);
  EXPECT_EQ(kxsim::pending("brelo1", 0x81), 0u) << "bytes left on bulk IN";
  // The message is evaluated only when the check fails, so front() is called only on a list that
  // has an entry.
  EXPECT_TRUE(kxsim::violations("brelo1").empty()) << kxsim::violations("brelo1").front();
}

// Googletest accepts only letters, digits and underscores in a case name and needs each to be
// unique, so the golden files' names have to keep to that.
std::string case_name(const ::testing::TestParamInfo<std::string>& info) {
  return std::filesystem::path(info.param).stem().string();
}

INSTANTIATE_TEST_SUITE_P(files, brelo_golden, ::testing::ValuesIn(golden_files()), case_name);

TEST(golden_format, parse_errors_name_the_line) {
  kxsim::golden::transcript t;
  std::string error;
  const std::pair<const char*, const char*> bad[] = {
      {"out 02: 0g\n", "line 1"},
      {"# c\nin 02: 00\n", "line 2"},          // OUT endpoint for an IN step
      {"out 02: 123\n", "odd count"},
      {"data 81: len as x\n", "data needs"},
      {"device: [1]\n", "not an object"},
      {"poke 02: 00\n", "unknown step"},
  };
  // One transcript serves all the parses, so the exact step count below also shows that nothing
  // from the refused texts remains in it.
  for (const auto& [text, what] : bad) {
    EXPECT_FALSE(kxsim::golden::parse(text, t, &error)) << text;
    EXPECT_NE(error.find(what), std::string::npos) << text << " -> " << error;
  }
  ASSERT_TRUE(kxsim::golden::parse("title: x\nout 02: 0100 \"ab\" $v # note\n", t, &error)) << error;
  ASSERT_EQ(t.steps.size(), 1u);
  // The three tokens are the hex run, the quoted text and the variable; the title adds no step and
  // the note after # adds no token.
  ASSERT_EQ(t.steps[0].tokens.size(), 3u);
  EXPECT_EQ(t.steps[0].tokens[1].bytes, (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_EQ(t.steps[0].tokens[2].variable, "v");
}

}  // namespace
