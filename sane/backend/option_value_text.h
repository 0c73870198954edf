// Texts of SANE values: for the log and for the current-value cache.
#pragma once

#include <sane/sane.h>

#include <string>

// How a value shows in the log ("true", "%d", "%f", the text, "Button"...).
std::string value_text(SANE_Value_Type type, const void* value);

// The value text the cache keeps for a SANE value of this type.
std::string cache_text(SANE_Value_Type type, const void* value);

// Copies a text into a buffer of size bytes: never more, always terminated.
void copy_bounded_text(const char* text, int size, void* destination);
