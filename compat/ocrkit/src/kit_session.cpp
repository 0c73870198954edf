// Opening a recognition handle: data folder beside the kit, languages, page segmentation.
#include "kit_session.h"

#include <dlfcn.h>

#include "QuorbitOCRdetect.h"
#include "kx_tessdata.h"

namespace quorbit {

namespace {

// Opens a recognition handle, whose two Tesseract instances start at different times. open_session
// must run first: it finds this library's folder through dladdr, stores the data folder and
// languages in the session and loads the direction instance. text_api later builds the text
// instance from those stored values and returns the same one from then on.
std::string own_folder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&open_session), &info) == 0 || !info.dli_fname) return {};
  const std::string path = info.dli_fname;
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int open_session(kit_session& session) {
  session.data_folder = kx::tessdata::folder_for(own_folder());
  session.text_languages = kx::tessdata::text_languages(session.data_folder);
  // Both language lists contain "eng", so neither instance could work fully without it.
  if (!kx::tessdata::has_language(session.data_folder, "eng")) return QUORBIT_ERR_INIT;
  if (session.direction.Init(session.data_folder.c_str(), kx::tessdata::direction_languages,
                             tesseract::OEM_DEFAULT) != 0)
    return QUORBIT_ERR_INIT;
  session.direction.SetPageSegMode(tesseract::PSM_AUTO_OSD);
  return 0;
}

tesseract::TessBaseAPI* text_api(kit_session& session) {
  if (session.text) return session.text.get();
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  if (api->Init(session.data_folder.c_str(), session.text_languages.c_str(), tesseract::OEM_DEFAULT) != 0)
    return nullptr;
  // Automatic layout with orientation detection: turned pages read right.
  api->SetPageSegMode(tesseract::PSM_AUTO_OSD);
  // Stored only after Init succeeded, so a failed start is tried again at the next call.
  session.text = std::move(api);
  return session.text.get();
}

}  // namespace quorbit
