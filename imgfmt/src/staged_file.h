// Output files written under a temporary name beside their target and put in
// place only when complete: a failed save leaves no partial file under the
// target's name, and a file that was there stays as it was.
#pragma once

#include <string>

namespace kximgfmt {

class StagedFile {
 public:
  StagedFile() = default;
  // Removes the temporary file unless it was put in place.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the temporary file in the target's folder with the usual mode;
  // its open descriptor (which the caller closes), or -1 with errno set. A
  // target that is there and no plain file (a device, a link) is opened in
  // place instead.
  int Create(const char* target);
  const std::string& TempName() const { return temp_; }
  // Renames the finished temporary file onto the target; false when that
  // fails, and the temporary file is removed.
  bool Commit();
  // Removes the temporary file.
  void Discard();

 private:
  std::string target_;
  std::string temp_;
};

}  // namespace kximgfmt
