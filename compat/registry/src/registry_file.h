// The registry file's text as a model: sections named by key paths, typed
// values, and every line it could not read, kept in place for rewriting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::registry {

struct reg_value {
    bool is_dword = false;
    std::string text;
    uint32_t number = 0;
};

struct reg_line {
    std::string name;  // value name; unused for a kept line
    std::optional<reg_value> value;  // empty: a line kept as it was (comment, unreadable)
    std::string raw;
};

struct reg_section {
    std::string key;
    std::vector<reg_line> lines;
};

class registry_file {
public:
    static registry_file parse(const std::string& text);
    std::string text() const;

    const reg_value* find(const std::string& key, const std::string& name) const;
    void set(const std::string& key, const std::string& name, const reg_value& value);
    bool erase_value(const std::string& key, const std::string& name);
    bool erase_key(const std::string& key);  // with its subkeys

private:
    reg_section* section(const std::string& key);
    const reg_section* section(const std::string& key) const;

    std::vector<std::string> preamble_;  // lines before the first section
    std::vector<reg_section> sections_;
};

// Key path without surrounding blanks and trailing backslashes.
std::string clean_key(const std::string& key);
// The same with ASCII letters folded to lower case, for comparing.
std::string fold_key(const std::string& key);
bool same_name(const std::string& a, const std::string& b);

}  // namespace kx::registry
