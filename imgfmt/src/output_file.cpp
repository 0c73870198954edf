// Output files with checked writes.
#include "output_file.h"

#include <cerrno>

namespace kximgfmt {

bool OutputFile::Open(const char* fileName, int* error) {
  file_ = std::fopen(fileName, "wb");
  if (file_ == nullptr) *error = errno;
  return file_ != nullptr;
}

// Closes a file still open when the object dies; the result is dropped, so only Close tells of a
// failure.
OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void OutputFile::Write(const void* data, size_t size) {
  // A short write only sets failed_, which Close reports later; a size of zero never touches
  // file_.
  if (size != 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
}

bool OutputFile::Close() {
  if (file_ == nullptr) return false;
  const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return flushed && closed && !failed_;
}

}  // namespace kximgfmt
