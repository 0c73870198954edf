// The value tables of the derived TWAIN options and the TWAIN language ids.
#include "derived_option_tables.h"

#include <lang.h>

#include <cmath>

namespace {

// Holds fixed tables that pair integer codes with Chinese default-language texts, and the linear
// searches that translate between the two. A caller goes from code to text, or from text to code,
// either in the default language or in the current one, where each row is converted before it is
// compared. Separate tables pair portrait with landscape paper names and direction texts with
// angles. The tables are constant, so lookups share no changing state.
const code_text colour_modes[] = {{0, "黑白"}, {1, "256级灰度"}, {2, "24位彩色"}, {2572, "颜色自动识别"}};
const code_text multi_outputs[] = {
    {-1, "无"}, {0, "彩色+灰度+黑白"}, {1, "彩色+灰度"}, {2, "彩色+黑白"}, {3, "灰度+黑白"}};
const code_text sharpens[] = {{0, "无"}, {1, "锐化"}, {2, "进一步锐化"}, {3, "模糊"}, {4, "进一步模糊"}};
const code_text paper_sizes[] = {
    {3, "Letter"}, {4, "LEGAL"},  {11, "A3"},           {1, "A4"},   {5, "A5"},
    {13, "A6"},    {6, "B4"},     {29, "B5"},           {7, "B6"},   {52, "匹配原始尺寸"},
    {54, "最大扫描尺寸"}, {154, "最大扫描尺寸自动裁切"}, {103, "Double Letter"}, {111, "三联试卷"}};
const code_text dropouts[] = {{0, "不除色"}, {1, "除红色"}, {2, "除绿色"}, {3, "除蓝色"}};
const code_text enhances[] = {{0, "不除色"}, {1, "红色增强"}, {2, "绿色增强"}, {3, "蓝色增强"}};
const code_text languages[] = {{41, "中文（简体）"}, {43, "中文（繁体）"}, {2, "英语"}};

// The array length is deduced from the argument, so adding a row to a table also updates its
// count.
template <size_t N>
constexpr code_table table_of(const code_text (&rows)[N]) {
  return {rows, N};
}

const orientation_pair pairs[] = {{"A4", "A4横向"}, {"16开", "16开横向"}, {"A5", "A5横向"}, {"A6", "A6横向"},
                                  {"B5", "B5横向"}, {"B6", "B6横向"},     {"Letter", "Letter横向"}};

struct direction_row {
  const char* text;
  float angle;
};
// A quarter turn back is stored as 270, the same value direction_text() gets after it brings -90
// into the range from 0 to 360.
const direction_row directions[] = {{"90°", 90.0f}, {"180°", 180.0f}, {"-90°", 270.0f}, {"0°", 0.0f}};

}  // namespace

// The header's extern declarations give these const objects external linkage; without that include
// they would be local to this file.
const code_table colour_mode_table = table_of(colour_modes);
const code_table multi_output_table = table_of(multi_outputs);
const code_table sharpen_table = table_of(sharpens);
const code_table paper_size_table = table_of(paper_sizes);
const code_table colour_dropout_table = table_of(dropouts);
const code_table colour_enhance_table = table_of(enhances);
const code_table language_table = table_of(languages);

std::string current_language(const char* text) { return from_default_language(text, nullptr); }

std::string default_language(const std::string& text) { return to_default_language(text.c_str(), nullptr); }

const char* text_of_code(const code_table& table, int code) {
  for (size_t i = 0; i < table.count; ++i)
    if (table.rows[i].code == code) return table.rows[i].text;
  return nullptr;
}

// Conversion goes from row to current language, not the other way, so the text must equal the
// converted row exactly.
int code_of_text(const code_table& table, const std::string& text, int no_match) {
  for (size_t i = 0; i < table.count; ++i)
    if (text == current_language(table.rows[i].text)) return table.rows[i].code;
  return no_match;
}

// A no_match value can also be a real code, such as -1 in multi_output_table; found tells the two
// cases apart.
int code_of_default_text(const code_table& table, const std::string& text, int no_match, bool* found) {
  if (found) *found = false;
  for (size_t i = 0; i < table.count; ++i) {
    if (text == table.rows[i].text) {
      if (found) *found = true;
      return table.rows[i].code;
    }
  }
  return no_match;
}

const orientation_pair* orientation_pair_of(const std::string& text) {
  for (const auto& pair : pairs)
    if (text == pair.portrait || text == pair.landscape) return &pair;
  return nullptr;
}

float direction_angle(const std::string& text) {
  for (const auto& row : directions)
    if (text == row.text) return row.angle;
  return automatic_direction_angle;
}

const char* direction_text(float angle) {
  // fmod keeps huge and non-finite angles from looping; NaN falls through.
  angle = std::fmod(angle, 360.0f);
  // fmod keeps the sign of its argument: -90 stays -90 and becomes 270 here, while 450 has already
  // become 90.
  if (angle < 0.0f) angle += 360.0f;
  if (angle > 60.0f && angle < 120.0f) return "90°";
  if (angle > 150.0f && angle < 210.0f) return "180°";
  if (angle > 240.0f && angle < 300.0f) return "-90°";
  if (angle > 330.0f || angle < 30.0f) return "0°";
  // Angles between the windows end here, for example 45. So does 123.456, which lies between 120
  // and 150, so the angle direction_angle() gives for an unlisted text leads back to the automatic
  // text.
  return "自动文本方向识别°";
}

int twain_to_driver_compression(int code) { return code == 5 ? 5 : 0; }

int driver_to_twain_compression(int value) { return value == 5 ? 5 : 0; }
