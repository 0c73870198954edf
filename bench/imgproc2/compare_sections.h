// The sections of the comparison with outside peers; each prints a Markdown
// table to stdout.
#pragma once

#include <string>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

namespace kx::bench {

struct compare_context {
  std::string folder;   // the page set
  std::string scratch;  // temporary files for the peers
  nlohmann::json truth;
  int runs = 5;  // timing runs per measurement (median)

  std::string path(const std::string& file) const { return folder + "/" + file; }
};

cv::Mat read_page(const std::string& file);

void compare_deskew_and_crop(const compare_context& context);
void compare_blank_pages(const compare_context& context);
void compare_holes(const compare_context& context);
void compare_specks(const compare_context& context);
void compare_binarisation(const compare_context& context);

}  // namespace kx::bench
