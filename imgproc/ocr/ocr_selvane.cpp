// KxOCRSelvane: images handed to the OCR kit as temporary BMP and JPEG files.
#include "ocr_selvane.h"

#include "KxImgFmt.h"
#include "ocr_temp_file.h"

// Runs OCR through a shared library loaded at run time from this library's own folder. Init loads
// it and obtains a session handle; the recognition calls then look up their entry point by name at
// each use and pass file names, not pixels, along with that handle. Pages for a batch wait as JPEG
// files named in list_ until a batch run, ClearImageList, Deinit or the destructor deletes them.
const char* const KxOCRSelvane::kit_file_name = "libQuorbitOCRdetect.so";

namespace {

using sdk_initialize_fn = int (*)(void**);
using sdk_exit_fn = int (*)(void*);
using recognize_to_string_fn = int (*)(const char*, void*, char**, int*);
using free_string_fn = int (*)(char**);
using recognize_file_fn = int (*)(const char*, const char*, int, void*, void*, const char*);
using batch_callback_fn = intptr_t (*)(intptr_t, int, intptr_t);
using recognize_batch_fn = int (*)(const char**, const char*, int, void*, void*, const char*, batch_callback_fn,
                                   batch_callback_fn);
using get_direction_fn = int (*)(const char*, void*, int*);

intptr_t no_progress(intptr_t, int, intptr_t) { return 0; }

// The kit's output kind of ours: rtf 2, xls 5, txt 100, pdf 0, ofd 300.
int kit_kind(uint32_t type) {
  switch (type) {
    case KXIMGPROC_OCRFILE_RTF: return 2;
    case KXIMGPROC_OCRFILE_XLS: return 5;
    case KXIMGPROC_OCRFILE_TXT: return 100;
    case KXIMGPROC_OCRFILE_PDF: return 0;
    // The callers have already refused BYNAME and values above OFD, so OFD is the kind that lands
    // here.
    default: return 300;
  }
}

// The kind to write, or 0 when there is none (bad kind, no name, unknown extension).
uint32_t output_kind(uint32_t outType, const char* fileName) {
  if (!fileName || outType > KXIMGPROC_OCRFILE_OFD) return KXIMGPROC_OCRFILE_BYNAME;
  // The extension counts only for BYNAME: an explicit PDF kind with a name ending in .txt still
  // writes a PDF.
  return outType == KXIMGPROC_OCRFILE_BYNAME ? kx::ocr::file_type_of(fileName) : outType;
}

}  // namespace

// Deinit leaves an empty list and null handles, so both steps find nothing to do when it has
// already run.
KxOCRSelvane::~KxOCRSelvane() {
  ClearImageList();
  unload();
}

// Null stands both for no loaded library and for a name it does not export, so callers test one
// pointer and a library lacking some calls can still serve the others. The template is defined in
// this source file, so it can be instantiated only here.
template <typename F>
F KxOCRSelvane::kit_function(const char* name) const {
  void* proc = nullptr;
  if (!dll_ || KxBase_GetDllProcAddress(dll_, name, &proc) != KXBASE_ERR_OK) return nullptr;
  return reinterpret_cast<F>(proc);
}

void KxOCRSelvane::unload() {
  // The session has to end while the library is still loaded, because the exit function is code
  // inside it. Both members are nulled, which makes a second call harmless.
  if (handle_) {
    if (auto exit = kit_function<sdk_exit_fn>("ZtOCR_SDKExit")) exit(handle_);
    handle_ = nullptr;
  }
  if (dll_) KxBase_DestroyDll(dll_);
  dll_ = nullptr;
}

int KxOCRSelvane::Init() {
  // A set handle_ marks a started engine. Starting again would overwrite dll_ and handle_ and lose
  // the running session.
  if (handle_) return KXBASE_ERR_FAIL;
  const std::string path = kx::ocr::library_folder() + kit_file_name;
  const int code = KxBase_CreateDll(path.c_str(), &dll_);
  if (code != KXBASE_ERR_OK) {
    // kit_function and unload take a non-null dll_ as a loaded library, so it is reset whatever
    // the failed call left in it.
    dll_ = nullptr;
    return code;
  }
  auto initialize = kit_function<sdk_initialize_fn>("ZtOCR_SDKInitialize");
  void* handle = nullptr;
  // The handle is stored only when the call answers 0, so unload never passes a failed session to
  // the exit function.
  if (initialize && initialize(&handle) == 0) {
    handle_ = handle;
    return KXBASE_ERR_OK;
  }
  KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRSelvane::Init: ZtOCR_SDKInitialize fail");
  unload();
  return KXIMGPROC_ERR_OCRINIT;
}

int KxOCRSelvane::Deinit() {
  if (!handle_) return KXBASE_ERR_FAIL;
  ClearImageList();
  unload();
  return KXBASE_ERR_OK;
}

int KxOCRSelvane::ImageOCR(KxImage image, KxOCRRet* out) {
  if (!image || !out) return KXBASE_ERR_INVALIDARG;
  // The destructor deletes the BMP on each return below, also when saving it failed.
  kx::ocr::temp_file bmp("bmp");
  const int saved = KxImgFmt_SaveBmpImage(image, nullptr, bmp.name());
  if (saved != KXBASE_ERR_OK) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRSelvane::ImageOCR: KxImgFmt_SaveBmpImage fail %s", bmp.name());
    return saved;
  }
  auto recognize = kit_function<recognize_to_string_fn>("ZtOCR_RecognizeFile2Str");
  char* text = nullptr;
  int length = 0;
  // A missing entry point and a nonzero answer both count as failed recognition, and *out is left
  // as it was.
  if (!recognize || recognize(bmp.name(), handle_, &text, &length) != 0) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRSelvane::ImageOCR: ZtOCR_RecognizeFile2Str fail in=%s",
                     bmp.name());
    return KXIMGPROC_ERR_OCR;
  }
  // The kit's text is UTF-8, which is this system's narrow encoding.
  KxOCRRet ret = kx::ocr::new_result(text ? std::string(text) : std::string());
  // The text goes back to the kit through the kit's own function. This is done after the line
  // above has copied it into a std::string, and before ret is checked, so running out of memory
  // does not leak it.
  if (auto free_text = kit_function<free_string_fn>("ZtOCR_FreeStrRst")) free_text(&text);
  if (!ret) return KXBASE_ERR_OUTOFMEMORY;
  *out = ret;
  return KXBASE_ERR_OK;
}

int KxOCRSelvane::ImageOCRToFile(KxImage image, uint32_t outType, const char* fileName) {
  if (!image || !fileName || outType > KXIMGPROC_OCRFILE_OFD) return KXBASE_ERR_INVALIDARG;
  const uint32_t kind = output_kind(outType, fileName);
  // An unknown extension is turned away here, before any temporary file or folder is made.
  if (kind == KXIMGPROC_OCRFILE_BYNAME) return KXBASE_ERR_INVALIDARG;
  kx::ocr::temp_file bmp("bmp");
  const int saved = KxImgFmt_SaveBmpImage(image, nullptr, bmp.name());
  if (saved != KXBASE_ERR_OK) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRSelvane::ImageOCRToFile: KxImgFmt_SaveBmpImage fail %s",
                     bmp.name());
    return saved;
  }
  kx::ocr::temp_folder folder;
  if (folder.created() != KXBASE_ERR_OK) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRSelvane::ImageOCRToFile: KxBase_CreateDir fail %s",
                     folder.name());
    return folder.created();
  }
  auto recognize = kit_function<recognize_file_fn>("ZtOCR_RecognizeFile");
  if (!recognize || recognize(bmp.name(), fileName, kit_kind(kind), handle_, nullptr, folder.name()) != 0) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRSelvane::ImageOCRToFile: ZtOCR_RecognizeFile fail in=%s, out=%s, tmpdir=%s",
                     bmp.name(), fileName, folder.name());
    return KXIMGPROC_ERR_OCR;
  }
  return KXBASE_ERR_OK;
}

int KxOCRSelvane::ImageTextDirectOCR(KxImage image, uint32_t* direct) {
  if (!image || !direct) return KXBASE_ERR_INVALIDARG;
  kx::ocr::temp_file bmp("bmp");
  const int saved = KxImgFmt_SaveBmpImage(image, nullptr, bmp.name());
  if (saved != KXBASE_ERR_OK) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRSelvane::ImageTextDirectOCR: KxImgFmt_SaveBmpImage fail %s",
                     bmp.name());
    return saved;
  }
  auto get_direction = kit_function<get_direction_fn>("ZtOCR_GetFileDirect");
  if (!get_direction) return KXIMGPROC_ERR_OCR;
  int orientation = -1;
  if (get_direction(bmp.name(), handle_, &orientation) != 0) return KXIMGPROC_ERR_OCR;
  // direction_of answers 0 for anything outside 0 to 3, so the starting -1 or an unexpected value
  // leaves *direct untouched while the call still succeeds. Orientation 2 is stored as 4.
  if (const uint32_t direction = kx::ocr::direction_of(orientation)) *direct = direction;
  return KXBASE_ERR_OK;
}

int KxOCRSelvane::AddToImageList(KxImage image) {
  if (!image) return KXBASE_ERR_INVALIDARG;
  char name[4096];
  // The file has to outlive this call, so no temp_file is used. The list owns the file once its
  // name is added; until then a failed save must delete it here.
  const int named = KxBase_GetTmpFileName("jpg", name, sizeof name);
  if (named != KXBASE_ERR_OK) return named;
  const int saved = KxImgFmt_SaveJpegImage(image, nullptr, name);
  if (saved != KXBASE_ERR_OK) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRSelvane::AddToImageList: KxImgFmt_SaveJpegImage fail %s", name);
    KxBase_DeleteFile(name);
    return saved;
  }
  list_.emplace_back(name);
  return KXBASE_ERR_OK;
}

// Removes the files along with their names. An empty list is accepted, and the results of the
// deletions do not change the answer.
int KxOCRSelvane::ClearImageList() {
  for (const std::string& name : list_) KxBase_DeleteFile(name.c_str());
  list_.clear();
  return KXBASE_ERR_OK;
}

int KxOCRSelvane::ImageListOCRToFile(uint32_t outType, const char* fileName, KxOCRProgressFunc progress,
                                     void* context) {
  if (list_.empty()) return KXBASE_ERR_FAIL;
  // A refusal here or at the kind check keeps the list, so the caller can try again with another
  // name or kind. Past those checks the list is emptied on success and failure alike.
  if (!fileName || outType > KXIMGPROC_OCRFILE_OFD) return KXBASE_ERR_INVALIDARG;
  const uint32_t kind = output_kind(outType, fileName);
  if (kind == KXIMGPROC_OCRFILE_BYNAME) return KXBASE_ERR_INVALIDARG;
  progress_ = progress;
  context_ = context;
  std::vector<const char*> names;
  // These pointers lead into the strings of list_, so the list must not change until the batch
  // call returns. No count is passed; the closing null marks the end, so two pages make three
  // entries.
  for (const std::string& name : list_) names.push_back(name.c_str());
  names.push_back(nullptr);
  int result = KXBASE_ERR_OK;
  {
    kx::ocr::temp_folder folder;
    if (folder.created() != KXBASE_ERR_OK) {
      KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOCRSelvane::ImageListOCRToFile: KxBase_CreateDir fail %s",
                       folder.name());
      result = folder.created();
    } else {
      auto recognize = kit_function<recognize_batch_fn>("ZtOCR_RecognizeFileBatch");
      if (!recognize || recognize(names.data(), fileName, kit_kind(kind), handle_, nullptr, folder.name(),
                                  no_progress, no_progress) != 0) {
        KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR,
                         "KxOCRSelvane::ImageListOCRToFile: ZtOCR_RecognizeFileBatch fail out=%s, tmpdir=%s",
                         fileName, folder.name());
        result = KXIMGPROC_ERR_OCR;
      }
    }
  }
  progress_ = nullptr;
  context_ = nullptr;
  ClearImageList();
  return result;
}
