// Text at the TWAIN boundary: UTF-8 ("ANSI" on this system), cut at a
// character boundary, and the wide text the SANE library's log takes.
#pragma once

#include <string>

#include "values.h"

namespace Twpp {

// At most max_bytes of text, never ending inside a UTF-8 sequence, and never
// past its first NUL.
std::string cutText(const std::string& text, size_t max_bytes);

// A TW_STR255 item from UTF-8 text: 255 bytes at most and a NUL.
void utf8ToStr255(Str255& out, std::string text);

// Text of a fixed TWAIN field that may lack its NUL.
std::string fieldText(const char* field, size_t field_size);

std::wstring utf8ToWide(const std::string& text);

}  // namespace Twpp
