// Build step: turns the catalogue source into a C++ table with the ids
// assigned, and fails the build when the source is not sound.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "catalogue_source.h"

namespace {

// Octal escapes never swallow a following digit the way hex escapes do.
std::string c_literal(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20 || b >= 0x7F || b == '?') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", b);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: lang_catgen <catalogue source> <output .cpp>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot read\n";
        return 1;
    }
    const auto cat = kx::lang::read_catalogue(in, argv[1]);
    if (!cat.errors.empty()) {
        for (const auto& e : cat.errors) {
            std::cerr << e << '\n';
        }
        return 1;
    }

    std::ostringstream out;
    out << "// Generated from " << argv[1] << " by lang_catgen; do not edit.\n"
        << "#include \"catalogue.h\"\n\nnamespace kx::lang {\n\n"
        << "const catalogue_entry catalogue[] = {\n";
    for (const auto& e : cat.entries) {
        out << "    {" << e.id << ", " << c_literal(e.zh) << ", " << c_literal(e.en) << "},\n";
    }
    out << "};\n\nconst size_t catalogue_size = " << cat.entries.size() << ";\n\n}  // namespace kx::lang\n";

    const std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.flush()) {
            std::cerr << tmp << ": cannot write\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::cerr << argv[2] << ": cannot write\n";
        return 1;
    }
    return 0;
}
