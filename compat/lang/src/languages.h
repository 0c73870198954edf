// The supported languages and the code page in force.
#pragma once

#include "lang.h"

namespace kx::lang {

const LANGIDS* const* supported_languages();
bool is_supported(int cp);

}  // namespace kx::lang
