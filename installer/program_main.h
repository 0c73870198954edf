// The command line of an installer helper as one text, as the installer passed it.
#pragma once

#include <string>

namespace kx::installer {

inline std::string joined_arguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
}

}  // namespace kx::installer
