// Lookups into the catalogue, built once on first use and never changed.
#pragma once

#include <string_view>
#include <unordered_map>

#include "catalogue.h"

namespace kx::lang {

// The entry's text in the language of code page cp (a supported one).
const char* text_in(const catalogue_entry& e, int cp);

class catalogue_index {
public:
    static const catalogue_index& instance();

    const catalogue_entry* by_id(uint32_t id) const;
    // First entry whose text in the language of cp equals text.
    const catalogue_entry* by_text(std::string_view text, int cp) const;

private:
    catalogue_index();

    std::unordered_map<uint32_t, const catalogue_entry*> ids_;
    std::unordered_map<std::string_view, const catalogue_entry*> zh_;
    std::unordered_map<std::string_view, const catalogue_entry*> en_;
};

}  // namespace kx::lang
