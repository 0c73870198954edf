// Parsing the registry file into sections and typed values, and writing it back.
#include "registry_file.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace kx::registry {
namespace {

// Folds only ASCII letters. The bytes of UTF-8 names pass through unchanged, and the result does
// not depend on the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Blank means space or tab here. With " ab " the first kept index is 1 and the last is 2, so the
// length is 2 - 1 + 1 = 2. A text of blanks alone gives an empty one.
std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) {
        return "";
    }
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Escapes exactly the four characters unquote() can turn back, so the two must change together. A
// raw newline would split the value over two lines, because parse() reads line by line.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted text at s[i]; i ends after the closing quote.
std::optional<std::string> unquote(const std::string& s, size_t& i) {
    if (i >= s.size() || s[i] != '"') {
        return std::nullopt;
    }
    std::string out;
    for (++i; i < s.size(); ++i) {
        if (s[i] == '"') {
            ++i;
            return out;
        }
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A backslash as the last character has nothing to escape, so the text counts as
        // unterminated.
        if (++i == s.size()) {
            return std::nullopt;
        }
        switch (s[i]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            // An unknown escape fails the whole text. The line is then kept as it was instead of
            // being rewritten with a changed meaning.
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// At most eight hex digits, so the number fits 32 bits and stoul cannot throw: "0000002a" gives
// 42, "123456789" is refused. The digit check also keeps out the sign, blanks and "0x" that stoul
// would accept.
std::optional<uint32_t> parse_dword(const std::string& hex) {
    if (hex.empty() || hex.size() > 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
}

// One value line: "name"=value, @=value or name=value; the value is "text",
// dword:hex, or (hand-written) a bare text.
std::optional<reg_line> parse_value_line(const std::string& raw) {
    const std::string s = trim(raw);
    reg_line line;
    line.raw = raw;
    size_t i = 0;
    if (s[0] == '"') {
        auto name = unquote(s, i);
        if (!name) {
            return std::nullopt;
        }
        line.name = *name;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
            ++i;
        }
        if (i == s.size() || s[i] != '=') {
            return std::nullopt;
        }
    } else {
        // A bare name ends at the first '=', so a name that contains '=' has to be quoted.
        i = s.find('=');
        if (i == std::string::npos) {
            return std::nullopt;
        }
        line.name = trim(s.substr(0, i));
        // A bare @ is the default value, stored under the empty name. A quoted "@" does not come
        // this way and stays a value really named @.
        if (line.name == "@") {
            line.name.clear();
        } else if (line.name.empty()) {
            return std::nullopt;
        }
    }
    // Both branches leave i on the '=', so the value starts one character further.
    const std::string v = trim(s.substr(i + 1));
    reg_value value;
    if (!v.empty() && v[0] == '"') {
        size_t k = 0;
        auto text = unquote(v, k);
        // Text after the closing quote makes the line unreadable, since a rewrite would lose it.
        if (!text || k != v.size()) {
            return std::nullopt;
        }
        value.text = *text;
    } else if (v.compare(0, 6, "dword:") == 0) {
        const auto number = parse_dword(v.substr(6));
        if (!number) {
            return std::nullopt;
        }
        value.is_dword = true;
        value.number = *number;
    } else {
        // Backslashes in a bare text are plain characters. When written back the text is quoted
        // and they are doubled: C:\x becomes "C:\\x". Nothing after the '=' gives a value with
        // empty text, not a missing one.
        value.text = v;
    }
    line.value = value;
    return line;
}

std::string value_line(const std::string& name, const reg_value& value) {
    std::string out = name.empty() ? "@" : quote(name);
    out += '=';
    if (value.is_dword) {
        // "dword:" and eight digits take 14 characters, 15 with the final NUL, so 16 bytes are
        // enough.
        char hex[16];
        std::snprintf(hex, sizeof hex, "dword:%08x", value.number);
        return out + hex;
    }
    return out + quote(value.text);
}

}  // namespace

std::string clean_key(const std::string& key) {
    std::string k = trim(key);
    while (!k.empty() && (k.back() == '\\' || k.back() == ' ' || k.back() == '\t')) {
        k.pop_back();
    }
    return k;
}

std::string fold_key(const std::string& key) {
    std::string k = clean_key(key);
    std::transform(k.begin(), k.end(), k.begin(), lower);
    return k;
}

// Names are not trimmed, unlike keys. The size test comes first because std::equal would otherwise
// read past the end of a shorter b.
bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

// Parsing cannot fail as a whole: a line that is neither a header nor a readable value is kept as
// raw text in its place.
registry_file registry_file::parse(const std::string& text) {
    registry_file file;
    std::istringstream in(text);
    std::string raw;
    reg_section* current = nullptr;
    while (std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
        }
        const std::string s = trim(raw);
        // The size test guards front() and back() on an empty line. "[]" or a header of blanks and
        // backslashes names no key and is kept as an ordinary line.
        if (s.size() >= 2 && s.front() == '[' && s.back() == ']' && !fold_key(s.substr(1, s.size() - 2)).empty()) {
            const std::string key = clean_key(s.substr(1, s.size() - 2));
            current = file.section(key);  // a repeated section joins the first
            if (!current) {
                file.sections_.push_back(reg_section{key, {}});
                // push_back may move the sections, so the pointer is taken again from the new last
                // one.
                current = &file.sections_.back();
            }
            continue;
        }
        std::optional<reg_line> line;
        // Comment lines must not reach parse_value_line(): "; a=b" would become a value named ";
        // a".
        if (current && !s.empty() && s[0] != ';' && s[0] != '#') {
            line = parse_value_line(raw);
        }
        if (!line) {
            line = reg_line{"", std::nullopt, raw};
        }
        if (current) {
            current->lines.push_back(*line);
        } else {
            // Before the first header even a well-formed name=value line belongs to no key, so it
            // is stored unread.
            file.preamble_.push_back(raw);
        }
    }
    return file;
}

std::string registry_file::text() const {
    std::string out;
    for (const auto& l : preamble_) {
        out += l + "\n";
    }
    for (const auto& sec : sections_) {
        out += "[" + sec.key + "]\n";
        for (const auto& l : sec.lines) {
            // Lines with a value are written anew from the model, so hand-written ones come back
            // normalized: Plain = x turns into "Plain"="x". Only the others use raw.
            out += (l.value ? value_line(l.name, *l.value) : l.raw) + "\n";
        }
    }
    return out;
}

// The result points into sections_ and goes stale once a section is added or removed.
reg_section* registry_file::section(const std::string& key) {
    const std::string folded = fold_key(key);
    for (auto& sec : sections_) {
        if (fold_key(sec.key) == folded) {
            return &sec;
        }
    }
    return nullptr;
}

const reg_section* registry_file::section(const std::string& key) const {
    return const_cast<registry_file*>(this)->section(key);
}

// When a name is repeated, the first line wins, the same one set() overwrites. The pointer holds
// only until the model changes.
const reg_value* registry_file::find(const std::string& key, const std::string& name) const {
    const reg_section* sec = section(key);
    if (!sec) {
        return nullptr;
    }
    for (const auto& l : sec->lines) {
        if (l.value && same_name(l.name, name)) {
            return &*l.value;
        }
    }
    return nullptr;
}

// The key must be non-empty and free of line breaks, which the caller has to check. An empty one
// would be written as "[]", and parse() does not read that back as a section.
void registry_file::set(const std::string& key, const std::string& name, const reg_value& value) {
    reg_section* sec = section(key);
    if (!sec) {
        sections_.push_back(reg_section{clean_key(key), {}});
        sec = &sections_.back();
    }
    bool done = false;
    auto& lines = sec->lines;
    for (auto it = lines.begin(); it != lines.end();) {
        if (it->value && same_name(it->name, name)) {
            if (done) {
                it = lines.erase(it);  // a repeated name would shadow nothing but confuse readers
                continue;
            }
            // The name takes the caller's spelling, so setting "version" also renames "Version".
            it->name = name;
            it->value = value;
            done = true;
        }
        ++it;
    }
    if (!done) {
        // After the last value, before trailing blank or kept lines.
        auto pos = lines.end();
        // With lines value, value, blank the new value goes before the blank. If the section has
        // no values, pos reaches the start and the value lands right under the header.
        while (pos != lines.begin() && !std::prev(pos)->value) {
            --pos;
        }
        lines.insert(pos, reg_line{name, value, ""});
    }
}

bool registry_file::erase_value(const std::string& key, const std::string& name) {
    reg_section* sec = section(key);
    if (!sec) {
        return false;
    }
    const size_t before = sec->lines.size();
    sec->lines.erase(std::remove_if(sec->lines.begin(), sec->lines.end(),
                                    [&](const reg_line& l) { return l.value && same_name(l.name, name); }),
                     sec->lines.end());
    return sec->lines.size() != before;
}

bool registry_file::erase_key(const std::string& key) {
    const std::string folded = fold_key(key);
    // The added backslash limits the match to real subkeys: deleting A\B also removes A\B\C but
    // leaves A\BExtra.
    const std::string prefix = folded + "\\";
    const size_t before = sections_.size();
    sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                   [&](const reg_section& sec) {
                                       const std::string k = fold_key(sec.key);
                                       return k == folded || k.compare(0, prefix.size(), prefix) == 0;
                                   }),
                    sections_.end());
    return sections_.size() != before;
}

}  // namespace kx::registry
