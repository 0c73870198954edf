// The numbering of catalogue texts: low 16 bits of the CRC-32 (IEEE 802.3,
// as zlib computes it) of the text in UTF-16LE, without terminator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx::lang {

// UTF-8 to UTF-16LE bytes; nothing for text that is not valid UTF-8.
std::optional<std::string> utf16le_of(std::string_view utf8);

uint32_t crc32_ieee(std::string_view bytes);

// The id a text takes when its number is free; nothing for invalid UTF-8.
std::optional<uint16_t> natural_string_id(std::string_view utf8);

}  // namespace kx::lang
