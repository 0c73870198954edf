// Catalogue ids: CRC-32 of a text in UTF-16LE, from checked UTF-8.
#include "string_id.h"

#include <array>

namespace kx::lang {
namespace {

// Decodes one UTF-8 sequence at s[i]; advances i. Rejects overlong forms,
// surrogates and values above U+10FFFF.
std::optional<uint32_t> next_code_point(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t lead = byte(i);
    size_t extra;
    uint32_t cp;
    // The smallest value that needs this sequence length; anything lower is an overlong form.
    uint32_t min;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    // The last byte sits at i + extra, so a sequence cut off by the end of the text stops here,
    // before a read past it.
    if (i + extra >= s.size()) {
        return std::nullopt;
    }
    for (size_t k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // C0 80 decodes to 0, below its minimum of 0x80, and ED A0 80 to 0xD800, a surrogate; both are
    // refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    i += extra + 1;
    return cp;
}

void put_unit(std::string& out, uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
}

// Entry n is the CRC register after eight shifts of byte n, low bit first, so crc32_ieee can take
// a whole byte per step.
std::array<uint32_t, 256> make_crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

}  // namespace

std::optional<std::string> utf16le_of(std::string_view utf8) {
    std::string out;
    // An upper bound: one ASCII byte becomes two, and longer sequences need no more than that per
    // byte.
    out.reserve(utf8.size() * 2);
    for (size_t i = 0; i < utf8.size();) {
        const auto cp = next_code_point(utf8, i);
        if (!cp) {
            return std::nullopt;
        }
        if (*cp >= 0x10000) {
            // U+1F600 gives v = 0xF600, so the units are 0xD83D and 0xDE00, stored as 3D D8 00 DE.
            const uint32_t v = *cp - 0x10000;
            put_unit(out, 0xD800 | (v >> 10));
            put_unit(out, 0xDC00 | (v & 0x3FF));
        } else {
            put_unit(out, *cp);
        }
    }
    return out;
}

uint32_t crc32_ieee(std::string_view bytes) {
    static const auto table = make_crc_table();
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        c = table[(c ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

std::optional<uint16_t> natural_string_id(std::string_view utf8) {
    const auto wide = utf16le_of(utf8);
    if (!wide) {
        return std::nullopt;
    }
    // Different texts can share these 16 bits, so this is only the first choice when entries are
    // numbered.
    return static_cast<uint16_t>(crc32_ieee(*wide) & 0xFFFF);
}

}  // namespace kx::lang
