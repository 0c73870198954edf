// Writes the seeded page set with its ground truth ("truth.json").
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "page_set.h"

// Exit codes are 2 for wrong arguments, 1 when writing the page set throws, and 0 on success.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [--seed N] [--no-600]\n", argv[0]);
    return 2;
  }
  kx::bench::page_set_options options;
  options.folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // The value is taken only if another argument follows. A trailing --seed without a number
    // therefore falls through to the unknown-argument branch and ends with code 2, before anything
    // is written.
    if (arg == "--seed" && i + 1 < argc)
      options.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    else if (arg == "--no-600")
      options.with_600_dpi = false;
    else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  try {
    const auto truth = kx::bench::write_page_set(options);
    std::fprintf(stderr, "%zu page records written to %s\n", truth["pages"].size(),
                 options.folder.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
