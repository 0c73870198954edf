/*
 * Checks the tables that translate between an option's numeric code, its text in the current
 * language and its string id in the language library. The rows of expected values are run first in
 * Chinese and then in English, in both directions. The language is state shared by the whole
 * process and the value texts are loaded from it, so after a change of code page they must be
 * reloaded before any lookup.
 */
#include <gtest/gtest.h>
#include <lang.h>

#include <string>

#include "engine/option_texts.h"

namespace {

struct entry {
  value_table table;
  int code;
  const char* zh;
  // Ids belong to a table, not to a text: 弱 is 22824 under permeate_level but 22825 under
  // feed_strength, and 无 differs between sharpen and image_quality in the same way.
  uint32_t id;
};

// Default-language texts and ids of every entry.
const entry entries[] = {
    {value_table::color_mode, 0, "黑白", 18344},
    {value_table::color_mode, 1, "256级灰度", 44506},
    {value_table::color_mode, 2, "24位彩色", 39330},
    {value_table::color_mode, 3, "颜色自动识别", 15170},
    {value_table::multiout_type, 0, "彩色+灰度+黑白", 8204},
    {value_table::multiout_type, 1, "彩色+灰度", 65272},
    {value_table::multiout_type, 2, "彩色+黑白", 51484},
    {value_table::multiout_type, 3, "灰度+黑白", 16283},
    {value_table::filter, 0, "不除色", 2363},
    {value_table::filter, 1, "除红色", 21491},
    {value_table::filter, 2, "除绿色", 33932},
    {value_table::filter, 3, "除蓝色", 5439},
    {value_table::filter, 4, "红色增强", 41045},
    {value_table::filter, 5, "绿色增强", 17986},
    {value_table::filter, 6, "蓝色增强", 18174},
    {value_table::paper, 0, "A3", 34164},
    {value_table::paper, 7, "8开", 17207},
    {value_table::paper, 10, "A4横向", 61424},
    {value_table::paper, 17, "Double Letter", 43635},
    {value_table::paper, 19, "匹配原始尺寸", 37328},
    {value_table::paper, 20, "最大扫描尺寸", 50773},
    {value_table::paper, 21, "最大扫描尺寸自动裁切", 14340},
    {value_table::paper, 22, "三联试卷", 25248},
    {value_table::page, 0, "单面", 49063},
    {value_table::page, 2, "跳过空白页（通用）", 13227},
    {value_table::page, 4, "对折", 18182},
    {value_table::sharpen, 0, "无", 29893},
    {value_table::sharpen, 4, "进一步模糊", 33209},
    {value_table::bkg_fill_mode, 1, "凹多边形", 42657},
    {value_table::scan_mode, 0, "连续扫描", 58241},
    {value_table::scan_mode, 1, "扫描指定张数", 30673},
    {value_table::direction, 0, "0°", 35077},
    {value_table::direction, 4, "自动文本方向识别°", 55562},
    {value_table::permeate_level, 0, "较弱", 53667},
    {value_table::permeate_level, 1, "弱", 22824},
    {value_table::permeate_level, 4, "较强", 2152},
    {value_table::image_quality, -1, "无", 29894},
    {value_table::image_quality, 1, "画质优先", 36180},
    {value_table::feed_strength, 0, "弱", 22825},
    {value_table::feed_strength, 1, "一般", 63093},
    {value_table::feed_strength, 2, "强", 32996},
    {value_table::sleep_time, 0, "不休眠", 28271},
    {value_table::sleep_time, 4, "半小时", 10716},
    {value_table::sleep_time, 7, "四小时", 25418},
    {value_table::fold_type, 2, "自动对折", 37044},
};

class ValueTexts : public ::testing::Test {
 protected:
  // Runs even when a test fails, so a switch to English can't leak into the next test. The code
  // page has to be set before the reload, which picks up the texts of the language then in force.
  void TearDown() override {
    lang_set_code_page(LANG_CP_CHINESE);
    reload_value_texts();
  }
};

TEST_F(ValueTexts, EveryEntryHasItsIdTextAndCode) {
  for (const entry& e : entries) {
    SCOPED_TRACE(e.zh);
    // Starts at 1, so the 0 expected below must have been written by the lookup.
    int err = 1;
    EXPECT_STREQ(lang_load_string(e.id, &err, 0), e.zh);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(value_id_of(e.table, e.code), e.id);
    EXPECT_EQ(value_text_of(e.table, e.code), e.zh);
    // 99 is the answer for a text that isn't found and is no code in these rows. -1 would not do,
    // since image_quality uses it as a real code.
    EXPECT_EQ(value_code_of(e.table, e.zh, 99), e.code);
  }
  // No time-to-sleep text has code 3.
  EXPECT_EQ(value_text_of(value_table::sleep_time, 3), "");
  // An unlisted text returns the caller's fallback unchanged, here a value no table row uses.
  EXPECT_EQ(value_code_of(value_table::sleep_time, "三分钟", -7), -7);
}

TEST_F(ValueTexts, AfterALanguageChangeOnlyTheNewTextsMatch) {
  // Without this succeeding, the loop would only repeat the Chinese checks, hence ASSERT.
  ASSERT_EQ(lang_set_code_page(LANG_CP_ENGLISH), 0);
  reload_value_texts();
  for (const entry& e : entries) {
    SCOPED_TRACE(e.zh);
    const std::string en = lang_load_string(e.id, nullptr, 0);
    EXPECT_EQ(value_text_of(e.table, e.code), en);
    EXPECT_EQ(value_code_of(e.table, en, 99), e.code);
    // A text that reads the same in both languages still matches after the switch, so only
    // differing ones must miss.
    if (en != e.zh) {
      EXPECT_EQ(value_code_of(e.table, e.zh, 99), 99);
    }
  }
}

// paper_code_of takes its text by reference and rewrites it when unknown: "A2" yields code 1 and
// the text becomes "A4". Code and text therefore agree after the call, and a known text is left
// alone.
TEST_F(ValueTexts, PaperFallsBackToA4) {
  std::string text = "A5横向";
  EXPECT_EQ(paper_code_of(text), 11);
  EXPECT_EQ(text, "A5横向");
  text = "A2";
  EXPECT_EQ(paper_code_of(text), 1);
  EXPECT_EQ(text, "A4");
  EXPECT_EQ(paper_text_of(22), "三联试卷");
  // 22 is the last code with a text, so the fallback is tried just past the end and below zero.
  EXPECT_EQ(paper_text_of(23), "A4");
  EXPECT_EQ(paper_text_of(-1), "A4");
}

// The code reads as two bits: 2 for uploading the image and 1 for carrying on scanning. Upload and
// continue is 3, discard and stop is 0. An unknown text also gives 0, so only the known flag tells
// the two apart.
TEST_F(ValueTexts, DoubleFeedActions) {
  struct {
    const char* text;
    int code;
    bool known;
  } cases[] = {
      {"上传图像并继续扫描", 3, true}, {"上传图像并停止扫描", 2, true},
      {"丢弃图像并继续扫描", 1, true}, {"丢弃图像并停止扫描", 0, true},
      {"扔掉", 0, false},
  };
  for (const auto& c : cases) {
    // Set to the opposite of the expected answer, so the call has to write it in both cases.
    bool known = !c.known;
    EXPECT_EQ(double_feed_code_of(c.text, &known), c.code) << c.text;
    EXPECT_EQ(known, c.known) << c.text;
  }
  EXPECT_EQ(double_feed_text_of(2), "上传图像并停止扫描");
}

}  // namespace
