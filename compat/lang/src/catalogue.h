// The compiled-in catalogue, in source order (generated at build time).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::lang {

struct catalogue_entry {
    uint16_t id;
    const char* zh;  // default language
    const char* en;
};

extern const catalogue_entry catalogue[];
extern const size_t catalogue_size;

}  // namespace kx::lang
