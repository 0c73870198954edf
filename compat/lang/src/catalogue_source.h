// Reading the catalogue's source text and numbering its entries.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace kx::lang {

struct source_entry {
    std::optional<uint16_t> explicit_id;
    std::string zh;  // default language
    std::string en;
    int line = 0;
    uint16_t id = 0;  // assigned
};

struct source_catalogue {
    std::vector<source_entry> entries;
    std::vector<std::string> errors;  // "name:line: what"; empty when sound
};

// Reads the source and numbers every entry: explicit ids first, then each
// other entry in order takes its natural id or, when that is taken, the next
// free number.
source_catalogue read_catalogue(std::istream& in, const std::string& name);

}  // namespace kx::lang
