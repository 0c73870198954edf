// Helpers of the OCR manager tests: pages as images, and a copy of the library in a folder of its own.
#pragma once

#include <memory>
#include <string>

#include "KxImgFmt.h"
#include "KxImgProc.h"

struct ImageCloser {
  void operator()(KxImage_* image) const { KxBase_DestroyImage(image); }
};
using Image = std::unique_ptr<KxImage_, ImageCloser>;

// The file as an image of its own type (gray for the rendered pages).
Image LoadPage(const std::string& file);

struct MgrCloser {
  void operator()(KxOCRMgr_* mgr) const { KxImgProc_DestroyOCRMgr(mgr); }
};
using Mgr = std::unique_ptr<KxOCRMgr_, MgrCloser>;
Mgr MakeMgr(uint32_t type);

// The OCR exports of a copy of libRyImgProc.so placed in a folder with
// whatever else a test puts there (a kit library, a "tessdata" folder).
class LibraryCopy {
 public:
  explicit LibraryCopy(const std::string& folder);
  ~LibraryCopy();
  LibraryCopy(const LibraryCopy&) = delete;
  LibraryCopy& operator=(const LibraryCopy&) = delete;

  int (*create)(uint32_t, KxOCRMgr*) = nullptr;
  int (*destroy)(KxOCRMgr) = nullptr;
  int (*to_file)(KxOCRMgr, KxImage, uint32_t, const char*) = nullptr;
  int (*add)(KxOCRMgr, KxImage) = nullptr;
  int (*list_to_file)(KxOCRMgr, uint32_t, const char*, KxOCRProgressFunc, void*) = nullptr;
  int (*direction)(KxOCRMgr, KxImage, uint32_t*) = nullptr;

 private:
  void* handle_ = nullptr;
};
