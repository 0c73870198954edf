// The OCR engine over Tesseract: text direction, text, and text or PDF documents.
#ifndef KXIMGPROC_OCR_TESSERACT_H
#define KXIMGPROC_OCR_TESSERACT_H

#include <memory>
#include <string>

#include "KxImgFmt.h"
#include "ocr_engine.h"

namespace tesseract {
class TessBaseAPI;
}

class KxOCRTesseract : public KxOCRBase {
 public:
  KxOCRTesseract();
  ~KxOCRTesseract() override;
  KxOCRTesseract(const KxOCRTesseract&) = delete;
  KxOCRTesseract& operator=(const KxOCRTesseract&) = delete;

  int Init() override;
  int Deinit() override;
  int ImageOCR(KxImage image, KxOCRRet* out) override;
  int ImageOCRToFile(KxImage image, uint32_t outType, const char* fileName) override;
  int ImageTextDirectOCR(KxImage image, uint32_t* direct) override;
  int AddToImageList(KxImage image) override;
  int ClearImageList() override;
  int ImageListOCRToFile(uint32_t outType, const char* fileName, KxOCRProgressFunc progress,
                         void* context) override;

 private:
  // Text is read by a second instance in the text languages, made at the
  // first text call, so direction-only managers stay light.
  tesseract::TessBaseAPI* text_api();
  int render(const char* input, uint32_t kind, const char* fileName);

  std::string data_folder_;
  std::unique_ptr<tesseract::TessBaseAPI> api_;
  std::unique_ptr<tesseract::TessBaseAPI> text_;
  std::string tiff_name_;
  KxTiffWriter tiff_writer_ = nullptr;
};

#endif
