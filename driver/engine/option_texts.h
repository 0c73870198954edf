// The value-name tables of the string options: each value's lang string id,
// its text in the current language and the driver's code for it. Shared by
// all scanners; read and reloaded under the option lock. Also the option
// helpers the io-control shares with the option model.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

struct value_text {
  uint32_t id;
  std::string text;  // empty when the language library has no text for id
  int32_t code;
};

enum class value_table {
  color_mode,
  multiout_type,
  filter,
  paper,
  page,
  sharpen,
  bkg_fill_mode,
  scan_mode,
  direction,
  permeate_level,
  image_quality,
  feed_strength,
  sleep_time,
  fold_type,
};

constexpr int value_table_count = 14;

// The code of the first entry whose current text equals text byte for byte;
// not_found when none does.
int value_code_of(value_table table, const std::string& text, int not_found);
// The current text of the first entry with that code; empty when none has it.
std::string value_text_of(value_table table, int code);
// The lang string id of the first entry with that code; 0 when none has it.
uint32_t value_id_of(value_table table, int code);

// Paper code of a text; a text that is no paper becomes the text of code 1.
int paper_code_of(std::string& text);
// Current text of a paper code; codes outside 0..22 give the text of code 1.
std::string paper_text_of(int code);

// Double-feed action of a text: 3, 2, 1 or 0 (see the ids in the source).
// known, when given, tells whether the text was one of the four actions.
int double_feed_code_of(const std::string& text, bool* known = nullptr);
// Current text of a double-feed code 0 to 3.
std::string double_feed_text_of(int code);

// Loads every entry's text again in the current language.
void reload_value_texts();

// Writes the option's default in SANE form (bool one byte, int 32 bits,
// float 16.16 fixed point, string with its NUL, cut to the option's "size"
// when it has one); false, writing nothing, for other types or a default of
// the wrong kind.
bool get_setting_default_value(void* buf, const nlohmann::json& option);
