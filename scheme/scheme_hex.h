// Hexadecimal text of option values and scheme names.
#pragma once

#include <cstddef>
#include <string>

namespace gb {

// Two upper-case digits per byte, first byte first.
std::string to_hex(const void* bytes, size_t length);
inline std::string to_hex(const std::string& bytes) { return to_hex(bytes.data(), bytes.size()); }

// Decodes pairs from the start; the first pair holding a non-hex character
// ends the result, and an odd last character is ignored.
std::string from_hex(const char* text, size_t length);
inline std::string from_hex(const std::string& text) { return from_hex(text.data(), text.size()); }

}  // namespace gb
