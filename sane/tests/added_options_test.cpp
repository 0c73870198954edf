/*
 * Checks how added_options turns two string options of a driver, page and paper, into four simpler
 * ones: duplex, source, page-width and page-height. The fixture offers both targets to a fresh
 * object, and the tests then look up the added options by name or number and convert values in
 * both directions. Width and height are remembered between writes, so the order of calls inside
 * the conversion test matters. Texts and default values come back as heap memory that the test
 * frees.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "added_options.h"
#include "lang.h"

namespace {

// The descriptor keeps the name pointer, so pass a literal or other text that outlives it. Fields
// not set here are zero.
SANE_Option_Descriptor target(const char* name, int size) {
  SANE_Option_Descriptor d{};
  d.name = name;
  d.type = SANE_TYPE_STRING;
  d.size = size;
  return d;
}

// Sizes without a paper of their own still get an answer: 500 x 500 falls back to the
// original-size entry, and 210 x 0 is what a frontend produces when it has set the width but not
// yet the height.
TEST(AddedOptions, PaperMatch) {
  struct row {
    int width, height;
    const char* paper;
  } rows[] = {{210, 297, "A4"},   {297, 210, "A4横向"}, {297, 420, "A3"},
              {216, 279, "16开"}, {216, 356, "B4"},     {182, 257, "B5"},
              {500, 500, "匹配原始尺寸"}, {210, 0, "A6横向"}};
  for (const row& r : rows)
    EXPECT_STREQ(added_options::match_paper(r.width, r.height), r.paper) << r.width << "x" << r.height;
}

// GoogleTest builds a new fixture for each test, so numbering and remembered lengths start afresh.
class AddedOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the offers because the tests compare English titles and list entries.
    lang_set_code_page(LANG_CP_ENGLISH);
    options.offer(7, &page);
    options.offer(9, &paper);
    options.offer(7, &page);  // offered again after a rebuild: not added twice
  }
  // Keeps the English setting from reaching tests that run later in the same process.
  void TearDown() override { lang_set_code_page(LANG_CP_CHINESE); }

  // Declared before options, so both descriptors outlive the object that was given their
  // addresses. The differing sizes, 40 and 44, show which target a conversion used.
  SANE_Option_Descriptor page = target("page", 40);
  SANE_Option_Descriptor paper = target("paper", 44);
  added_options options{60};
};

// With base 60, page (7) is offered first and yields 60 and 61, then paper (9) yields 62 and 63.
// Number 64 is just past the end.
TEST_F(AddedOptionsTest, NumbersFollowTheBaseInOfferOrder) {
  EXPECT_EQ(options.count(), 4);
  ASSERT_NE(options.find("duplex"), nullptr);
  EXPECT_EQ(options.find("duplex")->number, 60);
  EXPECT_EQ(options.find("source")->number, 61);
  EXPECT_EQ(options.find("page-width")->number, 62);
  EXPECT_EQ(options.find("page-height")->number, 63);
  EXPECT_EQ(options.find(63)->target_number, 9);
  EXPECT_EQ(options.find(61)->target_number, 7);
  EXPECT_EQ(options.find(64), nullptr);
  EXPECT_STREQ(options.find(62)->record->d.title, "Page Width");
  EXPECT_EQ(options.find(62)->record->d.unit, SANE_UNIT_MM);
  const SANE_Option_Descriptor& source = options.find(61)->record->d;
  ASSERT_EQ(source.constraint_type, SANE_CONSTRAINT_STRING_LIST);
  EXPECT_STREQ(source.constraint.string_list[0], "ADF Front");
  EXPECT_STREQ(source.constraint.string_list[1], "ADF Duplex");
  // SANE string lists end with a null pointer, which frontends rely on to find the end.
  EXPECT_EQ(source.constraint.string_list[2], nullptr);
}

// Frontends print a unit only beside a range: the two lengths carry one that
// holds every paper, the switch none.
TEST_F(AddedOptionsTest, LengthsHaveARangeInMillimetres) {
  for (const char* name : {"page-width", "page-height"}) {
    const SANE_Option_Descriptor& d = options.find(name)->record->d;
    EXPECT_EQ(d.unit, SANE_UNIT_MM) << name;
    ASSERT_EQ(d.constraint_type, SANE_CONSTRAINT_RANGE) << name;
    // Zero has to be allowed, since it is also the state of a length not yet set.
    EXPECT_EQ(d.constraint.range->min, 0) << name;
    EXPECT_EQ(d.constraint.range->max, 420) << name;
    EXPECT_EQ(d.constraint.range->quant, 1) << name;
  }
  EXPECT_EQ(options.find("duplex")->record->d.constraint_type, SANE_CONSTRAINT_NONE);
}

// A SANE frontend may hold a descriptor pointer while the device is open, so clearing the entries
// must not move the records. The numbers do change: paper is offered first this time and takes 60
// and 61, which pushes duplex to 62.
TEST_F(AddedOptionsTest, DescriptorsSurviveARebuild) {
  const SANE_Option_Descriptor* duplex = &options.find("duplex")->record->d;
  options.clear_entries();
  EXPECT_EQ(options.count(), 0);
  options.offer(9, &paper);
  options.offer(7, &page);
  EXPECT_EQ(&options.find("duplex")->record->d, duplex);
  EXPECT_EQ(options.find("duplex")->number, 62);
  EXPECT_EQ(options.find("source")->number, 63);
}

TEST_F(AddedOptionsTest, WriteAndReadConversions) {
  int size = 0;
  SANE_Word value = 0;
  char* text = options.to_target_text(*options.find("duplex"), &value, &size);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Simplex");
  // The size reported is that of the target option, not the length of the text.
  EXPECT_EQ(size, 40);
  free(text);
  value = 2;  // only 1 means two sides
  text = options.to_target_text(*options.find("duplex"), &value, &size);
  EXPECT_STREQ(text, "Simplex");
  free(text);

  // The two writes build on each other: 210 is matched as 210 x 0, then 297 completes it to 210 x
  // 297, which is A4.
  value = 210;
  text = options.to_target_text(*options.find("page-width"), &value, &size);
  EXPECT_STREQ(text, "A6 landscape");  // height still 0
  free(text);
  value = 297;
  text = options.to_target_text(*options.find("page-height"), &value, &size);
  EXPECT_STREQ(text, "A4");
  free(text);

  // The source stands on the same option: the front only is one side.
  char source[16] = "ADF Front";
  text = options.to_target_text(*options.find("source"), source, &size);
  EXPECT_STREQ(text, "Simplex");
  free(text);
  // A source outside the offered list gives null, not a default side.
  EXPECT_EQ(options.to_target_text(*options.find("source"), "Flatbed", &size), nullptr);
  // The result is written into the caller's buffer; "ADF Duplex" needs 11 bytes with its
  // terminator. A folded sheet counts as two sides, here and for the duplex switch below.
  options.from_target_text(*options.find("source"), "Folded sheet", source);
  EXPECT_STREQ(source, "ADF Duplex");
  options.from_target_text(*options.find("source"), "Simplex", source);
  EXPECT_STREQ(source, "ADF Front");

  options.from_target_text(*options.find("duplex"), "Folded sheet", &value);
  EXPECT_EQ(value, 1);
  options.from_target_text(*options.find("duplex"), "Simplex", &value);
  EXPECT_EQ(value, 0);
  options.from_target_text(*options.find("page-height"), "A3", &value);
  EXPECT_EQ(value, 420);
  // A paper without a size of its own reads in millimetres too: the largest paper.
  options.from_target_text(*options.find("page-width"), "Match original size", &value);
  EXPECT_EQ(value, 297);
  options.from_target_text(*options.find("page-height"), "Match original size", &value);
  EXPECT_EQ(value, 420);

  // The number selects the option, and its type decides how to read the memory: a SANE_Word for
  // the switch and lengths, text for the source. The defaults agree with each other, as 1 and "ADF
  // Duplex" both mean two sides.
  void* def = options.default_value(60);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(*static_cast<SANE_Word*>(def), 1);
  free(def);
  def = options.default_value(63);
  EXPECT_EQ(*static_cast<SANE_Word*>(def), 297);
  free(def);
  def = options.default_value(61);
  EXPECT_STREQ(static_cast<char*>(def), "ADF Duplex");
  free(def);
  EXPECT_EQ(options.default_value(99), nullptr);
}

}  // namespace
