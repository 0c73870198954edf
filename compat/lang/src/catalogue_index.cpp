// The catalogue's lookups by id and by text, built once.
#include "catalogue_index.h"

#include "lang.h"

namespace kx::lang {

const char* text_in(const catalogue_entry& e, int cp) {
    return cp == LANG_CP_ENGLISH ? e.en : e.zh;
}

const catalogue_index& catalogue_index::instance() {
    static const catalogue_index index;
    return index;
}

catalogue_index::catalogue_index() {
    for (size_t i = 0; i < catalogue_size; ++i) {
        const catalogue_entry* e = &catalogue[i];
        ids_.emplace(e->id, e);
        zh_.emplace(e->zh, e);  // emplace keeps the first of repeated texts
        en_.emplace(e->en, e);
    }
}

const catalogue_entry* catalogue_index::by_id(uint32_t id) const {
    const auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second;
}

const catalogue_entry* catalogue_index::by_text(std::string_view text, int cp) const {
    const auto& column = cp == LANG_CP_ENGLISH ? en_ : zh_;
    const auto it = column.find(text);
    return it == column.end() ? nullptr : it->second;
}

}  // namespace kx::lang
