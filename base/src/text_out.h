// Copying texts out to callers' buffers, and path separators.
#ifndef KXBASE_TEXT_OUT_H
#define KXBASE_TEXT_OUT_H

#include <cstring>
#include <string>

#include "KxBase.h"

namespace kxbase {

// Every text export answers 1 and writes nothing when the text and its zero do not fit.
inline int copyOut(const std::string& text, char* buf, unsigned int size) {
  if (text.size() + 1 > size) return KXBASE_ERR_FAIL;
  std::memcpy(buf, text.c_str(), text.size() + 1);
  return KXBASE_ERR_OK;
}

inline bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The last separator, the native "/" first: a path that has one is never split at a "\".
inline std::string::size_type lastSeparator(const std::string& path) {
  auto pos = path.rfind('/');
  return pos != std::string::npos ? pos : path.rfind('\\');
}

inline std::string withTrailingSeparator(std::string folder) {
  if (folder.empty() || !isSeparator(folder.back())) folder += '/';
  return folder;
}

}  // namespace kxbase

#endif
