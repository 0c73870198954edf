// File names handed on as UTF-16, the form the PDF library takes them in.
#pragma once

#include <string>

namespace kximgfmt {

// The narrow (UTF-8) name as UTF-16 in host byte order; false when it is not
// valid UTF-8, as it then names no file that UTF-16 can name.
bool Utf16FileName(const char* utf8, std::u16string* utf16);

}  // namespace kximgfmt
