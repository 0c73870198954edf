// The log-file exports: open, write with CR LF line ends, size, close.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

#include "KxBase.h"
#include "fd_io.h"

// The file is opened for appending and every line goes out in one write, so lines
// of several threads or processes that share the file never interleave.
struct KxLogFile_ {
  int fd = -1;
};

namespace {

// Lines keep the CR LF ends the log has always had on disk.
std::string withCrLf(const char* text) {
  std::string line;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') line += '\r';
    line += *p;
  }
  line += "\r\n";
  return line;
}

}  // namespace

extern "C" KXBASE_API int KxBase_OpenLog(const char* fileName, KxLogFile* log) {
  if (!fileName || !log) return KXBASE_ERR_INVALIDARG;
  // Logs tell what a user did: readable by their owner only, also a log an
  // earlier version made readable by all.
  const int fd = ::open(fileName, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return KXBASE_ERR_ACCESSDENIED;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
    ::fchmod(fd, st.st_mode & 0700);
  auto* file = new (std::nothrow) KxLogFile_;
  if (!file) {
    ::close(fd);
    return KXBASE_ERR_OUTOFMEMORY;
  }
  file->fd = fd;
  *log = file;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_WriteLog(KxLogFile log, const char* text) {
  if (!log || !text || !text[0]) return KXBASE_ERR_INVALIDARG;
  const std::string line = withCrLf(text);
  return kxbase::writeAll(log->fd, line.data(), line.size()) ? KXBASE_ERR_OK : KXBASE_ERR_FAIL;
}

extern "C" KXBASE_API int KxBase_GetLogFileSize(KxLogFile log, uint64_t* size) {
  if (!log || !size) return KXBASE_ERR_INVALIDARG;
  const off_t end = ::lseek(log->fd, 0, SEEK_END);
  if (end < 0) return KXBASE_ERR_FAIL;
  *size = static_cast<uint64_t>(end);
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_CloseLog(KxLogFile log) {
  if (!log) return KXBASE_ERR_INVALIDARG;
  ::close(log->fd);
  delete log;
  return KXBASE_ERR_OK;
}
