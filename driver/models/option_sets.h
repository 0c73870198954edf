// The option descriptions the driver carries for each device family: one JSON
// text per set, made once from the master list and the set's differences.
#pragma once

#include <string>

enum class option_set {
  tovan_brelo,
  eskel_fremo,
  galtu,
  cindra,
  dulvar,
};

// The set's text: compact, every non-ASCII character written as \u escape,
// "global" first and the options in display order.
const std::string& builtin_option_text(option_set set);
