// A stand-alone driver for compilers without libFuzzer: replays the given
// inputs, then, with "-seconds N", feeds random mutations of them for N seconds.
// Usage: scheme_fuzz [-seconds N] [-scratch DIR] FILE...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scheme_fuzz_target.h"

namespace {

// Reads the named files into a corpus, runs each through scheme_fuzz_one, then until the time is
// up picks a random entry, mutates it and runs the result. About one mutant in 64 joins the
// corpus, so later mutations build on earlier ones. A scratch folder, when given, is emptied
// before each run, so no input meets files left by another. A file that cannot be opened becomes
// an empty input.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Applies one to eight random edits, each to the result of the one before. In an empty string only
// the two plain inserting cases act, at position 0.
std::string mutate(std::string s, std::mt19937& rng) {
  std::uniform_int_distribution<int> op(0, 4), byte(0, 255);
  int rounds = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < rounds; ++i) {
    size_t at = s.empty() ? 0 : rng() % s.size();
    switch (op(rng)) {
      case 0:
        if (!s.empty()) s[at] = static_cast<char>(byte(rng));
        break;
      case 1:
        s.insert(at, 1, static_cast<char>(byte(rng)));
        break;
      case 2:
        // erase clips the count at the end of the string: at 9 in ten bytes, a count of 4 removes
        // one byte.
        if (!s.empty()) s.erase(at, 1 + rng() % 4);
        break;
      case 3:
        if (!s.empty()) s.insert(at, s.substr(rng() % s.size(), 1 + rng() % 16));
        break;
      default: {
        static const char* tokens[] = {"{", "}", "[", "]", "\"", ":", ",", "global", "cur_sel", "opts", "extra",
                                       "=", "\r\n", "../", "/", "_data", "\\u0000"};
        s.insert(at, tokens[rng() % (sizeof tokens / sizeof *tokens)]);
      }
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0;
  std::string scratch;
  std::vector<std::string> corpus;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (a == "-scratch" && i + 1 < argc)
      scratch = std::string(argv[++i]) + "/";
    else
      corpus.push_back(read(a));
  }
  if (!scratch.empty()) std::filesystem::create_directories(scratch);
  auto run = [&](const std::string& input) {
    if (!scratch.empty()) {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(scratch, ec)) std::filesystem::remove_all(e.path(), ec);
    }
    scheme_fuzz_one(reinterpret_cast<const uint8_t*>(input.data()), input.size(), scratch);
  };
  for (const auto& input : corpus) run(input);
  // The draw below takes a remainder by corpus.size(), which must not be zero.
  if (corpus.empty()) corpus.emplace_back("{}");
  std::mt19937 rng(12345);
  // Without -seconds the end is already reached, so the loop does not run.
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  unsigned long runs = corpus.size();
  while (std::chrono::steady_clock::now() < end) {
    std::string input = mutate(corpus[rng() % corpus.size()], rng);
    run(input);
    if (rng() % 64 == 0) corpus.push_back(input);
    ++runs;
  }
  std::fprintf(stderr, "scheme_fuzz: %lu inputs\n", runs);
  return 0;
}
