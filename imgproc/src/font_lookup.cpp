// Finding the file of a watermark font: beside the library, then through fontconfig.
#include "font_lookup.h"

#include <sys/stat.h>

#include <memory>
#include <mutex>

#include <fontconfig/fontconfig.h>

#include "KxBase.h"

namespace kx::ryimgproc {
namespace {

// SimSun is not shipped here; the installed Chinese face takes its place.
constexpr const char* kDefaultFaceName = "\xE5\xAE\x8B\xE4\xBD\x93";  // 宋体
// A family name for fontconfig. find_font puts it in only after the search beside the library, so
// a file there under the Chinese name still wins.
constexpr const char* kDefaultFaceFamily = "WenQuanYi Micro Hei";

// stat follows links, so a link to a font file counts, while a folder of that name does not.
bool is_file(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The address of find_font, a function of this library, is what identifies the module. The caller
// appends the file name directly, so the folder has to end with its separator.
std::string library_folder() {
  char module[4096] = {};
  char folder[4096] = {};
  if (KxBase_GetModuleName(reinterpret_cast<const void*>(&find_font), module, sizeof module) != 0)
    return std::string();
  if (KxBase_GetFilePath(module, folder, sizeof folder) != 0) return std::string();
  return folder;
}

// fontconfig's configuration is loaded once per process and kept.
std::mutex fontconfig_lock;

struct pattern_deleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct set_deleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct objects_deleter {
  void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};

// Takes the first entry that names a file; an empty file_name accepts any of them. A null set
// gives false, and found is changed only on success.
bool first_font(FcFontSet* set, font_file* found, const std::string& file_name) {
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    // The string belongs to the pattern, so it is copied before the set is freed.
    const std::string path(reinterpret_cast<const char*>(file));
    if (!file_name.empty()) {
      const size_t slash = path.rfind('/');
      // Only the part after the last slash is compared, and it has to match in full: for
      // "/fonts/a.ttf" the slash is at 6 and "a.ttf" is compared from 7.
      if (path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, file_name) != 0)
        continue;
    }
    // Stays 0, the first face, when the pattern has no index.
    int index = 0;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    found->path = path;
    found->face_index = index;
    return true;
  }
  return false;
}

bool installed_font(const std::string& name, font_file* found) {
  const std::lock_guard<std::mutex> hold(fontconfig_lock);
  // This is fontconfig's own current configuration, not a new reference, so it is not destroyed
  // here.
  FcConfig* config = FcConfigGetCurrent();
  if (config == nullptr) return false;
  // Lists carry only the properties named here, and first_font reads exactly these two.
  std::unique_ptr<FcObjectSet, objects_deleter> objects(FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr));
  std::unique_ptr<FcPattern, pattern_deleter> by_family(FcPatternCreate());
  if (!objects || !by_family) return false;
  FcPatternAddString(by_family.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  std::unique_ptr<FcFontSet, set_deleter> families(FcFontList(config, by_family.get(), objects.get()));
  if (first_font(families.get(), found, std::string())) return true;
  // A pattern without properties matches every installed font, so this second pass can search by
  // file name when no family fits.
  std::unique_ptr<FcPattern, pattern_deleter> any(FcPatternCreate());
  if (!any) return false;
  std::unique_ptr<FcFontSet, set_deleter> all(FcFontList(config, any.get(), objects.get()));
  return first_font(all.get(), found, name + ".ttf");
}

}  // namespace

// The two dots are refused anywhere, so a harmless-looking "a..b" fails as well.
bool is_unsafe_font_name(const std::string& name) {
  return name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
         name.find("..") != std::string::npos;
}

bool find_font(const std::string& name, font_file* found) {
  // Has to come before the path is built, since name is pasted into it unchanged.
  if (name.empty() || is_unsafe_font_name(name)) return false;
  const std::string beside = library_folder() + name + ".ttf";
  if (is_file(beside)) {
    *found = font_file{beside, 0};
    return true;
  }
  return installed_font(name == kDefaultFaceName ? kDefaultFaceFamily : name, found);
}

}  // namespace kx::ryimgproc
