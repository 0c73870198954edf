// Stand-alone driver of the option-text fuzz target where libFuzzer is not
// at hand (g++): mutates the built-in option text for a number of inputs
// (default 10000) and feeds each one in a heap block of its exact size, so
// that AddressSanitizer sees any read past it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "models/option_sets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  const long inputs = argc > 1 ? std::atol(argv[1]) : 10000;
  const std::string seed = builtin_option_text(option_set::galtu);
  const char tokens[] = "{}[]\",:0123456789.-eEtruefalsn \\";
  std::mt19937 rng(2024);
  for (long n = 0; n < inputs; ++n) {
    std::string input = seed;
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits && !input.empty(); ++e) {
      const size_t at = rng() % input.size();
      switch (rng() % 4) {
        case 0: input[at] = tokens[rng() % (sizeof(tokens) - 1)]; break;
        case 1: input.erase(at, 1 + rng() % 16); break;
        case 2: input.insert(at, 1, tokens[rng() % (sizeof(tokens) - 1)]); break;
        case 3: input.resize(at); break;
      }
    }
    auto* block = static_cast<uint8_t*>(std::malloc(input.size() ? input.size() : 1));
    std::memcpy(block, input.data(), input.size());
    LLVMFuzzerTestOneInput(block, input.size());
    std::free(block);
  }
  std::fprintf(stderr, "option_text_fuzz: %ld inputs\n", inputs);
  return 0;
}
