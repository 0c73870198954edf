// The abstract OCR engine behind a manager handle, and the OCR result.
#ifndef KXIMGPROC_OCR_ENGINE_H
#define KXIMGPROC_OCR_ENGINE_H

#include <string>
#include <vector>

#include "KxImgProc.h"

struct KxOCRMgr_ {
  virtual ~KxOCRMgr_() = default;
};

struct KxOCRRet_ {
  std::vector<std::string> blocks;
};

class KxOCRBase : public KxOCRMgr_ {
 public:
  virtual int Init() = 0;
  virtual int Deinit() = 0;
  virtual int ImageOCR(KxImage image, KxOCRRet* out) = 0;
  virtual int ImageOCRToFile(KxImage image, uint32_t outType, const char* fileName) = 0;
  virtual int ImageTextDirectOCR(KxImage image, uint32_t* direct) = 0;
  virtual int AddToImageList(KxImage image) = 0;
  virtual int ClearImageList() = 0;
  virtual int ImageListOCRToFile(uint32_t outType, const char* fileName, KxOCRProgressFunc progress,
                                 void* context) = 0;
};

namespace kx::ocr {

// The output kind of a file name: its text from the last dot, case ignored;
// 0 for any other extension or none.
uint32_t file_type_of(const char* fileName);

// The engine's orientation 0..3 as a text direction (1, 2, 4, 3); 0 for
// any other value.
uint32_t direction_of(int orientation);

// The folder holding this library's file, ending with '/'; empty when unknown.
std::string library_folder();

// A new result holding one block.
KxOCRRet new_result(std::string text);

}  // namespace kx::ocr

#endif
