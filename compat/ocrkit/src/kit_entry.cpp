// The kit's exported entry points.
#include <tesseract/baseapi.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "QuorbitOCRdetect.h"
#include "documents.h"
#include "kit_session.h"
#include "kx_tessdata.h"
#include "page_reader.h"

using quorbit::kit_session;

namespace {

// Exports the kit's C calls over a kit_session that the caller holds as an opaque handle.
// ZtOCR_SDKInitialize creates the session and passes its ownership out, the recognition calls
// borrow it, and ZtOCR_SDKExit deletes it, after which the handle must not be used. The text and
// document calls share the session's text instance and the direction call uses the other one.
// Since both keep the current image, calls on one handle must not overlap.
kit_session* session_of(void* handle) { return static_cast<kit_session*>(handle); }

}  // namespace

extern "C" QUORBIT_API int ZtOCR_SDKInitialize(void** handle) {
  kx::tessdata::fit_threads_to_load();
  if (!handle) return QUORBIT_ERR_ARGUMENT;
  auto session = std::unique_ptr<kit_session>(new (std::nothrow) kit_session);
  if (!session) return QUORBIT_ERR_INIT;
  const int code = quorbit::open_session(*session);
  // On this return the unique_ptr frees the session, and *handle keeps the value it had.
  if (code != 0) return code;
  *handle = session.release();
  return 0;
}

extern "C" QUORBIT_API int ZtOCR_SDKExit(void* handle) {
  if (!handle) return QUORBIT_ERR_ARGUMENT;
  delete session_of(handle);
  return 0;
}

extern "C" QUORBIT_API int ZtOCR_RecognizeFile2Str(const char* fileName, void* handle, char** text,
                                                   int* length) {
  kx::tessdata::fit_threads_to_load();
  if (!fileName || !handle || !text || !length) return QUORBIT_ERR_ARGUMENT;
  kit_session* session = session_of(handle);
  // The image is read first, so an unreadable file does not cost the start of the text instance.
  quorbit::pix_ptr pix = quorbit::read_image(fileName);
  if (!pix) return QUORBIT_ERR_IMAGE;
  tesseract::TessBaseAPI* api = quorbit::text_api(*session);
  if (!api) return QUORBIT_ERR_RECOGNISE;
  api->SetImage(pix.get());
  // GetUTF8Text returns an array made with new[] that the caller owns; the unique_ptr frees it on
  // each way out.
  std::unique_ptr<char[]> utf8(api->GetUTF8Text());
  if (!utf8) return QUORBIT_ERR_RECOGNISE;
  const std::size_t size = std::strlen(utf8.get());
  // The caller gets a copy made with new[] in this library, to match the delete[] in
  // ZtOCR_FreeStrRst. It includes the closing zero, which *length leaves out; *length counts
  // bytes, so a Chinese character usually adds 3.
  auto* copy = new (std::nothrow) char[size + 1];
  if (!copy) return QUORBIT_ERR_RECOGNISE;
  std::memcpy(copy, utf8.get(), size + 1);
  *text = copy;
  *length = static_cast<int>(size);
  return 0;
}

extern "C" QUORBIT_API int ZtOCR_FreeStrRst(char** text) {
  if (!text) return QUORBIT_ERR_ARGUMENT;
  // Deleting null does nothing, and the pointer is cleared afterwards, so a second call with the
  // same variable frees nothing.
  delete[] * text;
  *text = nullptr;
  return 0;
}

extern "C" QUORBIT_API int ZtOCR_RecognizeFile(const char* fileName, const char* outFile, int kind,
                                               void* handle, void* /*reserved*/, const char* /*tmpDir*/) {
  kx::tessdata::fit_threads_to_load();
  if (!fileName || !outFile || !handle) return QUORBIT_ERR_ARGUMENT;
  return quorbit::recognise_into_document(*session_of(handle), {fileName}, outFile, kind);
}

extern "C" QUORBIT_API int ZtOCR_RecognizeFileBatch(const char** fileNames, const char* outFile, int kind,
                                                    void* handle, void* /*reserved*/, const char* /*tmpDir*/,
                                                    QuorbitBatchCallback /*first*/,
                                                    QuorbitBatchCallback /*second*/) {
  kx::tessdata::fit_threads_to_load();
  if (!fileNames || !outFile || !handle) return QUORBIT_ERR_ARGUMENT;
  std::vector<std::string> inputs;
  // Runs until the null entry, so an array without one is read past its end. An array holding only
  // the null gives an empty list, which recognise_into_document answers with QUORBIT_ERR_ARGUMENT.
  for (const char** name = fileNames; *name; ++name) inputs.emplace_back(*name);
  return quorbit::recognise_into_document(*session_of(handle), inputs, outFile, kind);
}

extern "C" QUORBIT_API int ZtOCR_GetFileDirect(const char* fileName, void* handle, int* direction) {
  kx::tessdata::fit_threads_to_load();
  if (!fileName || !handle || !direction) return QUORBIT_ERR_ARGUMENT;
  kit_session* session = session_of(handle);
  quorbit::pix_ptr pix = quorbit::read_image(fileName);
  if (!pix) return QUORBIT_ERR_IMAGE;
  session->direction.SetImage(pix.get());
  // Tesseract reports the orientation in steps of 90 degrees, so 270 becomes 3.
  int degrees = 0;
  float confidence = 0;
  const char* script = nullptr;
  float script_confidence = 0;
  // No text to judge by: the direction stays unknown.
  if (session->direction.DetectOrientationScript(&degrees, &confidence, &script, &script_confidence))
    *direction = degrees / 90;
  // A page without usable text also answers 0, so a caller who must tell it apart has to preset
  // *direction to a value outside 0..3.
  return 0;
}
