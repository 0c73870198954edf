// The value tables of the derived TWAIN options and of the TWAIN language
// id: TWAIN codes against the driver's texts, which are written in its
// default language.
#pragma once

#include <cstddef>
#include <string>

struct code_text {
  int code;
  const char* text;  // default language
};

struct code_table {
  const code_text* rows;
  size_t count;
};

extern const code_table colour_mode_table;     // 0, 1, 2, 2572 automatic colour
extern const code_table multi_output_table;    // -1 none, 0 to 3
extern const code_table sharpen_table;         // 0 none to 4
extern const code_table paper_size_table;      // TWAIN paper codes
extern const code_table colour_dropout_table;  // 0 none, 1 red, 2 green, 3 blue
extern const code_table colour_enhance_table;  // 0 none, 1 red, 2 green, 3 blue
extern const code_table language_table;        // 41, 43, 2

// The default-language text of a code; null when the table lacks it.
const char* text_of_code(const code_table& table, int code);
// The code of a text in the current language (rows converted with
// from_default_language); no_match when none.
int code_of_text(const code_table& table, const std::string& text, int no_match);
// The same for a text already in the default language; found tells whether
// a row matched.
int code_of_default_text(const code_table& table, const std::string& text, int no_match, bool* found = nullptr);

// "<paper>" and "<paper>横向": the orientation pairs, default language.
struct orientation_pair {
  const char* portrait;
  const char* landscape;
};
// The pair holding a default-language paper text; null when none.
const orientation_pair* orientation_pair_of(const std::string& text);
inline bool is_landscape(const orientation_pair& pair, const std::string& text) { return text == pair.landscape; }

// The angle of a direction text in the default language; 123.456 for any
// text without one (automatic text direction among them).
float direction_angle(const std::string& text);
constexpr float automatic_direction_angle = 123.456f;
// The default-language direction text of an angle in degrees.
const char* direction_text(float angle);

// Final-image compression: TWAIN 0 and 5 are the driver's 0 and 5; every
// other value on either side is 0.
int twain_to_driver_compression(int code);
int driver_to_twain_compression(int value);

// The current-language form of a default-language text (a copy).
std::string current_language(const char* text);
// The default-language form of a current-language text (a copy).
std::string default_language(const std::string& text);
