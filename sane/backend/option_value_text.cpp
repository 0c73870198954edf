// SANE values as texts, for the log and the current-value cache.
#include "option_value_text.h"

#include <cstdio>
#include <cstring>

// How a value shows in the log.
std::string value_text(SANE_Value_Type type, const void* value) {
  if (!value) return "null";
  char buffer[64];
  switch (type) {
    case SANE_TYPE_BOOL: return *static_cast<const SANE_Word*>(value) ? "true" : "false";
    case SANE_TYPE_INT: snprintf(buffer, sizeof(buffer), "%d", *static_cast<const SANE_Word*>(value)); return buffer;
    case SANE_TYPE_FIXED:
      snprintf(buffer, sizeof(buffer), "%f", SANE_UNFIX(*static_cast<const SANE_Word*>(value)));
      return buffer;
    case SANE_TYPE_STRING: return static_cast<const char*>(value);
    case SANE_TYPE_BUTTON: return "Button";
    case SANE_TYPE_GROUP: return "Group";
  }
  return "unknown";
}

// The value text the cache keeps for a SANE value of this type.
std::string cache_text(SANE_Value_Type type, const void* value) {
  switch (type) {
    case SANE_TYPE_BOOL:
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED:
    case SANE_TYPE_STRING: return value_text(type, value);
    default: return std::string();
  }
}

// A string value copied into a frontend's buffer of the descriptor's size:
// never more, and always terminated. A text that does not fit is cut before
// the character that would not fit whole, so the frontend never gets half
// of a UTF-8 sequence.
void copy_bounded_text(const char* text, int size, void* destination) {
  if (size <= 0) return;
  const size_t room = static_cast<size_t>(size);
  size_t length = strnlen(text, room - 1);
  if (text[length] != '\0') {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  memcpy(destination, text, length);
  static_cast<char*>(destination)[length] = '\0';
}

