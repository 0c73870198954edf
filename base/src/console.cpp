// The console exports: the process's standard error stands for its console.
#include <unistd.h>

#include <new>
#include <string>

#include "KxBase.h"
#include "fd_io.h"

// The process's console is its standard error: a library must never write to standard
// output, which may carry image data. Nothing is allocated, so nothing is freed.
struct KxConsole_ {
  int fd = STDERR_FILENO;
};

extern "C" KXBASE_API int KxBase_OpenConsole(KxConsole* console) {
  if (!console) return KXBASE_ERR_INVALIDARG;
  auto* created = new (std::nothrow) KxConsole_;
  if (!created) return KXBASE_ERR_OUTOFMEMORY;
  *console = created;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_WriteConsole(KxConsole console, const char* text) {
  if (!console || !text || !text[0]) return KXBASE_ERR_INVALIDARG;
  const std::string line = std::string(text) + "\r\n";
  return kxbase::writeAll(console->fd, line.data(), line.size()) ? KXBASE_ERR_OK : KXBASE_ERR_FAIL;
}

extern "C" KXBASE_API int KxBase_CloseConsole(KxConsole console) {
  if (!console) return KXBASE_ERR_INVALIDARG;
  delete console;
  return KXBASE_ERR_OK;
}
