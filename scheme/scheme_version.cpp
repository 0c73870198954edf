// The scheme file format's version text.
#include "scheme_version.h"

#include <cstdio>

namespace gb {

const char* scheme_version_text() {
  static const char* text = [] {
    static char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u", scheme_version_major, scheme_version_minor);
    return buf;
  }();
  return text;
}

}  // namespace gb
