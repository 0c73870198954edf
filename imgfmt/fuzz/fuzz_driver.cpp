// Runs a fuzz target without libFuzzer: seeds from a folder, then random
// byte flips, inserts, cuts and header-field rewrites for a given time.
#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Keeps the seed files in memory, edits a fresh copy of one per run and hands it to the linked
// fuzz target in this same process, so a crash in the target ends the whole run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <corpus folder> <seconds>\n", argv[0]);
    return 2;
  }
  std::vector<std::string> seeds;
  if (DIR* d = opendir(argv[1])) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(std::string(argv[1]) + "/" + e->d_name, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      seeds.push_back(s.str());
    }
    closedir(d);
  }
  // Also keeps the modulo by seeds.size() below from dividing by zero.
  if (seeds.empty()) return 2;
  // The constant seed repeats the same random sequence on each run.
  std::mt19937_64 rng(20261217);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
  uint64_t runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    // The clock is read once per 256 inputs, so slow inputs can overrun the end time.
    for (int k = 0; k < 256; ++k, ++runs) {
      std::string input = seeds[rng() % seeds.size()];
      const int edits = 1 + int(rng() % 8);
      // A cut at 0 empties the input, which must stop the edits before the next modulo by its
      // size.
      for (int e = 0; e < edits && !input.empty(); ++e) {
        const size_t at = rng() % input.size();
        switch (rng() % 5) {
          case 0: input[at] = char(rng()); break;
          case 1: input[at] = char(input[at] ^ (1 << (rng() % 8))); break;
          case 2: input.resize(at); break;
          case 3: input.insert(at, std::string(1 + rng() % 16, char(rng()))); break;
          default: {  // a 32-bit little-endian field in the headers
            const size_t field = rng() % 60;
            const uint32_t v = rng() % 3 ? uint32_t(rng() % 70000) : uint32_t(rng());
            // With 60 bytes and field 58, just the two low bytes of v are written.
            for (int b = 0; b < 4 && field + b < input.size(); ++b) input[field + b] = char(v >> (8 * b));
          }
        }
      }
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
  }
  std::fprintf(stderr, "%llu inputs\n", static_cast<unsigned long long>(runs));
  return 0;
}
