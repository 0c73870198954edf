// Reading the catalogue's source text: escapes, entries and their numbers.
#include "catalogue_source.h"

#include <bitset>
#include <cstdlib>

#include "string_id.h"

namespace kx::lang {
namespace {

std::optional<std::string> unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out.push_back(s[i]);
            continue;
        }
        // A backslash as the last character has nothing to escape, so the whole text is refused.
        if (++i == s.size()) {
            return std::nullopt;
        }
        switch (s[i]) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case '\\': out.push_back('\\'); break;
            default: return std::nullopt;
        }
    }
    return out;
}

// Digits only, because strtol would also accept spaces and a sign. At most five characters keep
// the value far from overflow: "65535" passes, "65536" is refused.
std::optional<uint16_t> parse_id(const std::string& s) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const long v = std::strtol(s.c_str(), nullptr, 10);
    if (v > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(v);
}

}  // namespace

source_catalogue read_catalogue(std::istream& in, const std::string& name) {
    source_catalogue cat;
    // Errors are collected and reading goes on, so one run reports every bad line. The entries can
    // be used only when errors is empty.
    const auto fail = [&](int line, const std::string& what) {
        cat.errors.push_back(name + ":" + std::to_string(line) + ": " + what);
    };

    std::string raw;
    // The increment belongs to the loop, so skipped and faulty lines count too and messages give
    // the true line number.
    for (int line = 1; std::getline(in, raw); ++line) {
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
        }
        if (raw.empty() || raw[0] == '#') {
            continue;
        }
        source_entry e;
        e.line = line;
        std::string rest = raw;
        if (rest[0] == '@') {
            const size_t tab = rest.find('\t');
            // In "@123", tab, text, the tab is at 4, so substr(1, 3) gives "123" and the erase
            // below removes five characters. "@" followed directly by a tab gives an empty id,
            // which is refused.
            e.explicit_id = parse_id(rest.substr(1, tab == std::string::npos ? std::string::npos : tab - 1));
            if (!e.explicit_id || tab == std::string::npos) {
                fail(line, "bad explicit id");
                continue;
            }
            rest.erase(0, tab + 1);
        }
        // A raw tab is only a separator; a tab inside a text has to be written as \t.
        const size_t tab = rest.find('\t');
        if (tab == std::string::npos || rest.find('\t', tab + 1) != std::string::npos) {
            fail(line, "expected exactly two texts separated by one tab");
            continue;
        }
        const auto zh = unescape(rest.substr(0, tab));
        const auto en = unescape(rest.substr(tab + 1));
        if (!zh || !en) {
            fail(line, "bad escape (only \\n \\t \\r \\\\)");
            continue;
        }
        if (zh->empty() || en->empty()) {
            fail(line, "empty text");
            continue;
        }
        // Checked here because the numbering below dereferences the id computed from zh without a
        // test.
        if (!utf16le_of(*zh) || !utf16le_of(*en)) {
            fail(line, "text is not valid UTF-8");
            continue;
        }
        e.zh = *zh;
        e.en = *en;
        cat.entries.push_back(std::move(e));
    }

    // Explicit ids are claimed in a pass of their own, before any computed one. Otherwise an
    // earlier entry's computed number could occupy an id that a later line fixes.
    std::bitset<0x10000> taken;
    for (const auto& e : cat.entries) {
        if (!e.explicit_id) {
            continue;
        }
        if (taken[*e.explicit_id]) {
            fail(e.line, "explicit id " + std::to_string(*e.explicit_id) + " given twice");
        }
        taken[*e.explicit_id] = true;
    }
    // Entries are numbered in source order, so of two with the same text the first gets the
    // natural number. Moving or inserting lines can therefore change the ids of entries that
    // collide.
    for (auto& e : cat.entries) {
        if (e.explicit_id) {
            e.id = *e.explicit_id;
            continue;
        }
        uint16_t id = *natural_string_id(e.zh);
        // If 500 and 501 are taken, an entry whose natural number is 500 gets 502; after 65535 the
        // search goes on at 0.
        while (taken[id]) {
            ++id;  // wraps at 16 bits
        }
        taken[id] = true;
        e.id = id;
    }
    return cat;
}

}  // namespace kx::lang
