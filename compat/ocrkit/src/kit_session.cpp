// Opening a recognition handle: data folder beside the kit, languages, page segmentation.
#include "kit_session.h"

#include <dlfcn.h>

#include "QuorbitOCRdetect.h"
#include "kx_tessdata.h"

namespace quorbit {

namespace {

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
  const std::string languages = kx::tessdata::text_languages(session.data_folder);
  if (session.text.Init(session.data_folder.c_str(), languages.c_str(), tesseract::OEM_DEFAULT) != 0)
    return QUORBIT_ERR_INIT;
  if (session.direction.Init(session.data_folder.c_str(), kx::tessdata::direction_languages,
                             tesseract::OEM_DEFAULT) != 0)
    return QUORBIT_ERR_INIT;
  // Automatic layout with orientation detection: turned pages read right.
  session.text.SetPageSegMode(tesseract::PSM_AUTO_OSD);
  session.direction.SetPageSegMode(tesseract::PSM_AUTO_OSD);
  return 0;
}

}  // namespace quorbit
