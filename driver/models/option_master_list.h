// The master list of options: every option of every built-in set, in the
// order all sets follow, with the sets that carry it.
#pragma once

#include <cstddef>

enum : unsigned {
  in_tovan_brelo = 1u << 0,
  in_eskel_fremo = 1u << 1,
  in_galtu = 1u << 2,
  in_cindra = 1u << 3,
  in_dulvar = 1u << 4,
  in_all = 0x1f,
};

struct option_row {
  const char* name;
  const char* title;
  const char* desc;          // null on groups
  const char* type;
  const char* default_json;  // JSON value text; null on groups
  int size;                  // -1: no "size"
  const char* range_json;    // null: no "range"
  const char* group;
  const char* depend_key;    // "depend_or", "depend_and" or null
  const char* depend_json;   // JSON array text
  unsigned sets;
};

const option_row* master_option_rows(size_t* count);
