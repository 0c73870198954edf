// Temporary files and folders of the OCR engines, named by the base library and removed on every path.
#ifndef KXIMGPROC_OCR_TEMP_FILE_H
#define KXIMGPROC_OCR_TEMP_FILE_H

#include <string>

namespace kx::ocr {

// A temporary file name with the suffix; the file is deleted with the object.
class temp_file {
 public:
  explicit temp_file(const char* suffix);
  ~temp_file();
  temp_file(const temp_file&) = delete;
  temp_file& operator=(const temp_file&) = delete;
  const char* name() const { return name_.c_str(); }
  bool valid() const { return !name_.empty(); }

 private:
  std::string name_;
};

// A new temporary folder, removed with the object (it must be empty by then).
class temp_folder {
 public:
  temp_folder();
  ~temp_folder();
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
  int created() const { return code_; }  // KxBase_CreateDir's result
  const char* name() const { return name_.c_str(); }

 private:
  std::string name_;
  int code_;
};

}  // namespace kx::ocr

#endif
