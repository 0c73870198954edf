// An output file whose short writes and failed close are noticed, so a full
// disk is reported instead of leaving a cut file behind a success.
#pragma once

#include <cstddef>
#include <cstdio>

namespace kximgfmt {

class OutputFile {
 public:
  // Creates or truncates the file; errno of the failed open in *error.
  bool Open(const char* fileName, int* error);
  ~OutputFile();
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  FILE* Get() const { return file_; }
  void Write(const void* data, size_t size);
  // Flushes and closes: false when any write, the flush or the close failed.
  bool Close();

 private:
  FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace kximgfmt
