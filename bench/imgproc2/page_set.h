// A seeded set of simulated scans with their ground truth: A4 paper on a dark
// scanner lid at known skews, borders, punch holes, stains, specks, and blank
// and nearly blank pages.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace kx::bench {

struct page_set_options {
  std::string folder;
  std::uint32_t seed = 20261216;
  bool with_600_dpi = true;
};

// Writes every page and "truth.json" into the folder and returns the truth.
nlohmann::json write_page_set(const page_set_options& options);

}  // namespace kx::bench
