// Entry point for libFuzzer (clang -fsanitize=fuzzer,address).
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scheme_fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string scratch = [] {
    const char* dir = std::getenv("SCHEME_FUZZ_SCRATCH");
    if (!dir) return std::string();
    std::filesystem::create_directories(dir);
    return std::string(dir) + "/";
  }();
  if (!scratch.empty()) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(scratch, ec)) std::filesystem::remove_all(e.path(), ec);
  }
  scheme_fuzz_one(data, size, scratch);
  return 0;
}
