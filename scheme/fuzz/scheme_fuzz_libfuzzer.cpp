// Entry point for libFuzzer (clang -fsanitize=fuzzer,address).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "scheme_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string scratch = [] {
    const char* dir = std::getenv("SCHEME_FUZZ_SCRATCH");
    if (!dir) return std::string();
    // One folder per process: parallel workers must not clean each other's files.
    std::string own = std::string(dir) + "/" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(own);
    return own;
  }();
  if (!scratch.empty()) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(scratch, ec)) std::filesystem::remove_all(e.path(), ec);
  }
  scheme_fuzz_one(data, size, scratch);
  return 0;
}
