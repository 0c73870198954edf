// A small stand-alone driver for the fuzz target where libFuzzer is not at
// hand (g++): mutates a seed of valid descriptors for the given seconds
// (default 60) and feeds every buffer to the target in a heap block of its
// exact size, so that AddressSanitizer sees any read past it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const std::vector<uint8_t> seed = {9, 2, 39, 0, 1, 1, 0, 0x80, 50,  9,   4, 0, 0, 3,
                                     0xFF, 0, 0, 0, 7, 5, 0x86, 2, 0, 2,   0,   7, 5, 0x05,
                                     2, 0, 2, 0, 7, 5, 0x83, 3, 64, 0, 1};
  std::mt19937 rng(12345);
  std::vector<uint8_t> current = seed;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  unsigned long runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    for (int i = 0; i < 1000; ++i, ++runs) {
      std::vector<uint8_t> input = current;
      int edits = 1 + int(rng() % 8);
      for (int e = 0; e < edits; ++e) {
        switch (rng() % 5) {
          case 0:
            if (!input.empty()) input[rng() % input.size()] = uint8_t(rng());
            break;
          case 1:
            if (!input.empty()) input[rng() % input.size()] ^= uint8_t(1u << (rng() % 8));
            break;
          case 2:
            input.insert(input.begin() + long(rng() % (input.size() + 1)), uint8_t(rng()));
            break;
          case 3:
            if (!input.empty()) input.erase(input.begin() + long(rng() % input.size()));
            break;
          case 4:
            if (!input.empty()) input.resize(rng() % (input.size() + 1));
            break;
        }
      }
      auto* block = static_cast<uint8_t*>(std::malloc(input.size() ? input.size() : 1));
      if (!input.empty()) std::memcpy(block, input.data(), input.size());
      LLVMFuzzerTestOneInput(block, input.size());
      std::free(block);
      // Keep exploring from a mutated input now and then, and go back to the
      // seed so the walk does not drift into noise.
      if (rng() % 50 == 0) current = input.size() < 4096 ? input : seed;
      if (rng() % 500 == 0) current = seed;
    }
  }
  std::fprintf(stderr, "descriptor_fuzz: %lu inputs in %d s\n", runs, seconds);
  return 0;
}
