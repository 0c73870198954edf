// File and virtual-file names as the entry points take them: UTF-8 text,
// or a counted UTF-16 string in host byte order.
#pragma once

#include <string>

namespace pdflib {

// False for a null name, an odd byte count, a lone surrogate or a zero
// character inside the name.
bool NameToUtf8(const char* name, int len, std::string* utf8);

}  // namespace pdflib
