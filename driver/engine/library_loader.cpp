// Loading a helper library by full path, its dependencies from its own folder.
#include "engine/library_loader.h"

#include "platform/scanner_log.h"

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes each wchar_t as a whole code point, as on Linux, and does not join surrogate pairs. U+00E9
// becomes the bytes C3 A9.
std::string to_utf8(const std::wstring& wide) {
  std::string out;
  for (wchar_t wc : wide) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The file named by a "cannot open shared object file" failure, or empty.
std::string missing_library(const char* error) {
  // The loader's message starts with the file name, so "libx.so.1: cannot open shared object file"
  // yields "libx.so.1".
  static const char marker[] = ": cannot open shared object file";
  const char* at = error ? strstr(error, marker) : nullptr;
  return at ? std::string(error, at) : std::string();
}

// RTLD_NOW resolves symbols at once, so an unresolved function fails here and not at its first
// call. Failures other than a file that cannot be opened count as a bad format.
int load(const std::string& path, void** module, std::string* missing) {
  *module = dlopen(path.c_str(), RTLD_NOW);
  if (*module) return LOAD_OK;
  const char* error = dlerror();
  log_printf(LOG_LEVEL_DEBUG, "load library %s failed: %s\n", path.c_str(), error ? error : "");
  *missing = missing_library(error);
  return error && strstr(error, "cannot open shared object file") ? LOAD_ERROR_MOD_NOT_FOUND
                                                                  : LOAD_ERROR_BAD_FORMAT;
}

}  // namespace

int load_library_with_folder(const std::wstring& wide_path, void** module) {
  void* handle = nullptr;
  const std::string path = to_utf8(wide_path);
  std::string missing;
  int ret = load(path, &handle, &missing);
  log_printf(LOG_LEVEL_DEBUG, "[TWAIN]Load: %s = %d\n", path.c_str(), ret);

  const size_t slash = path.rfind('/');
  // Each retry brings one more missing dependency in from the library's
  // folder; a chain of them ends when nothing new is missing.
  std::string tried;
  std::vector<void*> dependencies;
  // A missing name with a slash is a path, not a dependency to look up in the folder. The same
  // name twice running means the last retry did not help, and going on would loop forever.
  while (ret == LOAD_ERROR_MOD_NOT_FOUND && slash != std::string::npos && !missing.empty() &&
         missing.find('/') == std::string::npos && missing != tried) {
    tried = missing;
    const std::string folder = path.substr(0, slash + 1);
    log_printf(LOG_LEVEL_DEBUG, "[TWAIN]Load: try dependency %s from %s\n", missing.c_str(),
               folder.c_str());
    // Once this is loaded, the next attempt finds the dependency by its name among the libraries
    // already in the process.
    void* dependency = dlopen((folder + missing).c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!dependency) break;
    dependencies.push_back(dependency);
    ret = load(path, &handle, &missing);
    log_printf(LOG_LEVEL_DEBUG, "[TWAIN]Load: %s = %d\n", path.c_str(), ret);
  }
  // A loaded library keeps what it needs loaded by itself.
  for (void* dependency : dependencies) dlclose(dependency);
  // On failure the caller's pointer is set to null.
  if (module) *module = handle;
  return ret;
}

// Decodes UTF-8. Null or empty text returns before buf is written, so its former content stays.
void ansi_to_wide(const char* text, wchar_t* buf, size_t count) {
  if (!text || !*text || !buf || count == 0) return;
  size_t out = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  // Keeps one place for the terminator: a count of 4 takes at most three characters.
  while (*p && out + 1 < count) {
    uint32_t c = *p;
    int extra = 0;
    if (c >= 0xF0) {
      c &= 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      extra = 1;
    } else if (c >= 0x80) {
      c = 0xFFFD;  // a stray continuation byte
    }
    ++p;
    for (int i = 0; i < extra; ++i) {
      // The offending byte is not consumed and is decoded afresh in the next round. This also
      // stops at the terminator, so a sequence cut short never reads past the text.
      if ((*p & 0xC0) != 0x80) {
        c = 0xFFFD;
        break;
      }
      c = (c << 6) | (*p & 0x3F);
      ++p;
    }
    buf[out++] = static_cast<wchar_t>(c);
  }
  buf[out] = L'\0';
}
