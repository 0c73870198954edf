// The OCR engine over the OCR kit library, loaded by full path from this library's folder.
#ifndef KXIMGPROC_OCR_SELVANE_H
#define KXIMGPROC_OCR_SELVANE_H

#include <string>
#include <vector>

#include "ocr_engine.h"

class KxOCRSelvane : public KxOCRBase {
 public:
  KxOCRSelvane() = default;
  ~KxOCRSelvane() override;
  KxOCRSelvane(const KxOCRSelvane&) = delete;
  KxOCRSelvane& operator=(const KxOCRSelvane&) = delete;

  int Init() override;
  int Deinit() override;
  int ImageOCR(KxImage image, KxOCRRet* out) override;
  int ImageOCRToFile(KxImage image, uint32_t outType, const char* fileName) override;
  int ImageTextDirectOCR(KxImage image, uint32_t* direct) override;
  int AddToImageList(KxImage image) override;
  int ClearImageList() override;
  int ImageListOCRToFile(uint32_t outType, const char* fileName, KxOCRProgressFunc progress,
                         void* context) override;

  // The kit library's file name beside this library.
  static const char* const kit_file_name;

 private:
  template <typename F>
  F kit_function(const char* name) const;
  void unload();

  KxDll dll_ = nullptr;
  void* handle_ = nullptr;
  std::vector<std::string> list_;
  KxOCRProgressFunc progress_ = nullptr;
  void* context_ = nullptr;
};

#endif
