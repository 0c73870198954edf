// Conversions into UTF-16LE, the form of the TWAIN log file. wchar_t holds
// UTF-32 on Linux and never goes into a file as it is.
#pragma once

#include <string>

// Invalid sequences become U+FFFD.
std::u16string utf8_to_utf16(const std::string& text);
std::u16string wide_to_utf16(const wchar_t* text);
// The little-endian bytes of a UTF-16 text.
std::string utf16le_bytes(const std::u16string& text);
