// Loading a helper library by its full path, with its dependencies looked
// for in its own folder, and the text conversion the loader's callers use.
#pragma once

#include <cstddef>
#include <string>

// Error codes of a load, as the image pipeline's binding expects them.
enum {
  LOAD_OK = 0,
  LOAD_ERROR_MOD_NOT_FOUND = 126,  // the library or a library it needs is missing
  LOAD_ERROR_BAD_FORMAT = 193,     // the file is not a loadable library
};

// Loads the library; when a library it needs is missing, loads that one from
// the library's own folder and tries again. *module is the handle or null.
int load_library_with_folder(const std::wstring& path, void** module);

// UTF-8 (the system's "ANSI") to wide characters in the caller's buffer of
// `count` characters, cut to fit, with a terminating zero; nothing is
// written for an empty text, a missing buffer or a count of 0.
void ansi_to_wide(const char* text, wchar_t* buf, size_t count);
