// The file-name exports: name, folder, prefix and suffix of a path.
#include <string>

#include "KxBase.h"
#include "text_out.h"

using kxbase::copyOut;
using kxbase::isSeparator;
using kxbase::lastSeparator;

namespace {

// The position of the dot that starts the extension, or npos when the name has none.
std::string::size_type extensionDot(const std::string& path) {
  const auto dot = path.rfind('.');
  // A separator after the last dot means that the dot belongs to a folder: in "v1.2/readme" the
  // dot is at 2 and the slash at 4, so the name has no extension.
  if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos)
    return std::string::npos;
  return dot;
}

}  // namespace

extern "C" KXBASE_API int KxBase_GetFileName(const char* path, char* buf, unsigned int size) {
  if (!path || !buf || size == 0) return KXBASE_ERR_INVALIDARG;
  const std::string text(path);
  const auto pos = lastSeparator(text);
  // A bare name without a separator fails here; it is not handed back whole.
  if (pos == std::string::npos) return KXBASE_ERR_FAIL;
  // For a path that ends in a separator, pos + 1 equals the length, which substr allows, and the
  // name comes out empty.
  return copyOut(text.substr(pos + 1), buf, size);
}

extern "C" KXBASE_API int KxBase_GetFilePath(const char* path, char* buf, unsigned int size) {
  if (!path || !buf || size == 0) return KXBASE_ERR_INVALIDARG;
  const std::string text(path);
  const auto pos = lastSeparator(text);
  if (pos == std::string::npos) return KXBASE_ERR_FAIL;
  return copyOut(text.substr(0, pos + 1), buf, size);
}

extern "C" KXBASE_API int KxBase_GetFilePrefix(const char* path, char* buf, unsigned int size) {
  if (!path || !buf || size == 0) return KXBASE_ERR_INVALIDARG;
  const std::string text(path);
  const auto dot = extensionDot(text);
  // The folder stays in the result: "/a/b.txt" gives "/a/b". A path without an extension is
  // returned whole, whereas KxBase_GetFileSuffix fails on it.
  return copyOut(dot == std::string::npos ? text : text.substr(0, dot), buf, size);
}

extern "C" KXBASE_API int KxBase_GetFileSuffix(const char* path, char* buf, unsigned int size) {
  if (!path || !buf || size == 0) return KXBASE_ERR_INVALIDARG;
  const std::string text(path);
  const auto dot = extensionDot(text);
  if (dot == std::string::npos) return KXBASE_ERR_FAIL;
  return copyOut(text.substr(dot + 1), buf, size);
}

extern "C" KXBASE_API int KxBase_StandardiseFileName(const char* path, char* buf,
                                                     unsigned int size) {
  if (!path || !buf || size == 0) return KXBASE_ERR_INVALIDARG;
  std::string out;
  for (const char* p = path; *p; ++p) {
    // A run of separators shrinks to one '/': with three between two names, the first is added and
    // the other two find it at the end of out. "." and ".." parts stay as they are.
    if (!isSeparator(*p))
      out += *p;
    else if (out.empty() || out.back() != '/')
      out += '/';
  }
  return copyOut(out, buf, size);
}
