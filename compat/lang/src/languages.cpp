// The supported languages and the code page in force.
#include "languages.h"

#include "catalogue_index.h"

namespace kx::lang {
namespace {

LANGIDS language(uint32_t cp, const char* name) {
    // Names are looked up as Chinese texts; one the catalogue lacks gets id 0.
    const catalogue_entry* e = catalogue_index::instance().by_text(name, LANG_CP_CHINESE);
    return LANGIDS{cp, e ? e->id : 0u, name};
}

}  // namespace

const LANGIDS* const* supported_languages() {
    // Built once, on the first call. The list points at these statics, so callers may keep the
    // pointers; the closing null is what loops over it stop at.
    static const LANGIDS chinese = language(LANG_CP_CHINESE, "中文（简体）");
    static const LANGIDS english = language(LANG_CP_ENGLISH, "英语");
    static const LANGIDS* const list[] = {&chinese, &english, nullptr};
    return list;
}

bool is_supported(int cp) {
    for (const LANGIDS* const* l = supported_languages(); *l; ++l) {
        if (static_cast<int>((*l)->cp) == cp) {
            return true;
        }
    }
    return false;
}

}  // namespace kx::lang
