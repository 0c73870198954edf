// The recognised content of one page: its lines and words with their boxes, and its picture.
#ifndef QUORBIT_PAGE_RESULT_H
#define QUORBIT_PAGE_RESULT_H

#include <string>
#include <vector>

namespace quorbit {

struct text_box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct ocr_word {
  std::string text;  // UTF-8
  text_box box;      // pixels of the page image
};

struct ocr_line {
  std::string text;  // UTF-8, without the line end
  std::vector<ocr_word> words;
};

struct ocr_page {
  int width = 0;
  int height = 0;
  int x_dpi = 0;  // 0 when the image file holds none
  int y_dpi = 0;
  std::vector<ocr_line> lines;
  std::string jpeg;  // the page image as JPEG, for documents that carry it
};

}  // namespace quorbit

#endif
