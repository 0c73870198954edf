// Temporary files and folders of the OCR engines.
#include "ocr_temp_file.h"

#include "KxBase.h"

namespace kx::ocr {

namespace {

// Names temporary files and folders through the base library and ties their removal to object
// lifetime. A name that cannot be made becomes an empty string, which skips the file's deletion
// and counts as failed folder creation.
std::string temp_name(const char* suffix) {
  char buf[4096];
  return KxBase_GetTmpFileName(suffix, buf, sizeof buf) == KXBASE_ERR_OK ? std::string(buf) : std::string();
}

}  // namespace

temp_file::temp_file(const char* suffix) : name_(temp_name(suffix)) {}

temp_file::~temp_file() {
  if (!name_.empty()) KxBase_DeleteFile(name_.c_str());
}

temp_folder::temp_folder() : name_(temp_name(nullptr)) {
  code_ = name_.empty() ? KXBASE_ERR_FAIL : KxBase_CreateDir(name_.c_str());
}

temp_folder::~temp_folder() {
  if (code_ == KXBASE_ERR_OK) KxBase_DeleteDir(name_.c_str());
}

}  // namespace kx::ocr
