// The description of the "language" option: the supported languages as its range.
#include "language_descriptor.h"

#include <cstring>
#include <nlohmann/json.hpp>

#include "catalogue_index.h"
#include "languages.h"

namespace kx::lang {

std::string make_language_descriptor() {
    nlohmann::json range = nlohmann::json::array();
    size_t longest = 0;
    for (const LANGIDS* const* l = supported_languages(); *l; ++l) {
        range.push_back((*l)->name);
        // The option must hold the name in every language.
        longest = std::max(longest, std::strlen((*l)->name));
        // The range holds only the Chinese names; the lookup by id brings in the translated name,
        // which may be longer in bytes.
        if (const catalogue_entry* e = catalogue_index::instance().by_id((*l)->id)) {
            longest = std::max({longest, std::strlen(e->zh), std::strlen(e->en)});
        }
    }
    // The first language in the list is the default, so the order in supported_languages() matters
    // here.
    const std::string default_name = supported_languages()[0]->name;

    // The size is a multiple of 8 that exceeds the longest name by 8 to 15 bytes, terminator
    // included: 18 bytes give 33 / 8 * 8 = 32.
    nlohmann::json option = {
        {"cat", "base"},
        {"title", "语言"},
        {"desc", "选择界面与选项文字的语言"},
        {"type", "string"},
        {"cur", default_name},
        {"default", default_name},
        {"size", static_cast<int>((longest + 15) / 8 * 8)},
        {"range", range},
        {"group", "none"},
        {"readonly", false},
        {"affect", 0},
        {"visible", true},
        {"field", "Common"},
        {"pos", 0},
        {"unit", "None"},
    };
    return nlohmann::json{{"language", option}}.dump();
}

}  // namespace kx::lang
