// The running program's path, folder and name.
#ifndef KXBASE_PROGRAM_PATH_H
#define KXBASE_PROGRAM_PATH_H

#include <string>

namespace kxbase {

// Full path of the running program file; empty when the system gives none.
std::string programPath();

// The program's folder with its trailing "/"; empty when unknown.
std::string programFolder();

// The program file's name without folder and extension; empty when unknown.
std::string programName();

}  // namespace kxbase

#endif
