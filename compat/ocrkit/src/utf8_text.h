// UTF-8 text turned into UTF-16 code units and counted in characters.
#ifndef QUORBIT_UTF8_TEXT_H
#define QUORBIT_UTF8_TEXT_H

#include <cstddef>
#include <string>

namespace quorbit {

// Malformed bytes become U+FFFD.
std::u16string to_utf16(const std::string& utf8);
std::size_t character_count(const std::string& utf8);

}  // namespace quorbit

#endif
