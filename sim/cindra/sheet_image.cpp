// The double-width JPEG of both sides of a Cindra sheet, with its markers.
#include "sheet_image.h"

#include "bed_image.h"

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace kxsim::cindra {

namespace {

// These greys must stay on the right sides of the limits in read_side_marker: ink below 90, empty
// cells at 170 or more.
constexpr int paper = 238;
constexpr int ink = 25;
constexpr int empty_cell = 215;

// 10 bits of sheet number, one side bit, five check bits.
uint16_t marker_word(int sheet, int side) {
  // Sheet numbers wrap at 1024, so sheet 1025 is marked as 1.
  const unsigned s = unsigned(sheet) & 0x3FF, d = unsigned(side) & 1;
  // Sheet 3, side 1 gives 21 + 13 + 5 = 39, cut to 7, and the word 3 + 1024 + 14336 = 15363. The
  // added 5 keeps the word from being 0, so a blank page cannot pass for sheet 0.
  const unsigned check = (s * 7 + d * 13 + 5) & 0x1F;
  return uint16_t(s | d << 10 | check << 11);
}

// A square of a quarter of the shorter side, centred, an eighth from the top.
cv::Rect grid_rect(int width, int height) {
  // Rounded down to a multiple of 4 so that four whole cells fit. A 1700 x 2200 side gives 425,
  // then 424, with cells of 106 pixels. Drawing and reading share this function and must agree on
  // it.
  const int side = std::max(8, std::min(width, height) / 4) / 4 * 4;
  return {(width - side) / 2, height / 8, side, side};
}

// The Mat is passed by value but shares its pixels with the caller's, so the drawing lands in the
// caller's page.
void draw_side(cv::Mat page, int sheet, int side, bool printed, bool color) {
  if (!printed) return;
  const int w = page.cols, h = page.rows;
  const int bar = std::max(2, h / 150);
  for (int y = h / 2, n = 0; y + bar < h * 9 / 10; y += bar * 3, ++n) {
    // Bar lengths run from 50 to 84 percent of the width and vary with line, sheet and side, so
    // that pages differ visibly. Sheet 1, front, first bar: 50 + 13 = 63 percent.
    const int len = w * (50 + (n * 29 + sheet * 13 + side * 7) % 35) / 100;
    cv::rectangle(page, cv::Rect(w / 12, y, std::min(len, w * 10 / 12), bar), cv::Scalar(ink, ink, ink),
                  cv::FILLED);
  }
  if (color) {
    // A coloured band: blue on fronts, green on backs (BGR order).
    const cv::Scalar band = side == 0 ? cv::Scalar(200, 80, 40) : cv::Scalar(60, 170, 60);
    cv::rectangle(page, cv::Rect(0, h * 93 / 100, w, std::max(2, h / 30)), band, cv::FILLED);
  }
  const cv::Rect g = grid_rect(w, h);
  const int cell = g.width / 4;
  const uint16_t word = marker_word(sheet, side);
  for (int bit = 0; bit < 16; ++bit) {
    // Bit 0 is the top left cell, and the bits run row by row.
    const int v = (word >> bit) & 1 ? ink : empty_cell;
    cv::rectangle(page, cv::Rect(g.x + (bit % 4) * cell, g.y + (bit / 4) * cell, cell, cell),
                  cv::Scalar(v, v, v), cv::FILLED);
  }
}

}  // namespace

std::vector<uint8_t> render_sheet(const sheet_request& r) {
  // The minimum of 16 matches the smallest size read_side_marker accepts.
  const int w = std::max(16, r.side_width), h = std::max(16, r.height);
  const int type = r.color ? CV_8UC3 : CV_8UC1;
  cv::Mat back(h, w, type, cv::Scalar(paper, paper, paper));
  cv::Mat front(h, w, type, cv::Scalar(paper, paper, paper));
  draw_side(back, r.sheet, 1, r.back_printed, r.color);
  draw_side(front, r.sheet, 0, true, r.color);
  cv::Mat image;
  // The back is the left half and the front the right half.
  cv::hconcat(lay_on_bed(back, r.skew_deg, r.frame), lay_on_bed(front, r.skew_deg, r.frame), image);
  if (r.odd_width) {
    // The extra column is black and sits at the right edge.
    cv::Mat wider(image.rows, image.cols + 1, type, cv::Scalar(0, 0, 0));
    image.copyTo(wider(cv::Rect(0, 0, image.cols, image.rows)));
    image = wider;
  }
  std::vector<uint8_t> out;
  cv::imencode(".jpg", image, out, {cv::IMWRITE_JPEG_QUALITY, 85});
  return out;
}

bool read_side_marker(const uint8_t* pixels, int width, int height, int channels, size_t stride,
                      int& sheet, int& side) {
  if (!pixels || width < 16 || height < 16 || (channels != 1 && channels != 3 && channels != 4))
    return false;
  // The grid is located from the given size, so the pixels must show one side; a double-width
  // image has to be split first.
  const cv::Rect g = grid_rect(width, height);
  const int cell = g.width / 4;
  uint16_t word = 0;
  for (int bit = 0; bit < 16; ++bit) {
    // Mean of the middle half of the cell over the colour channels.
    const int x0 = g.x + (bit % 4) * cell + cell / 4, y0 = g.y + (bit / 4) * cell + cell / 4;
    // Skipping a quarter of the cell at each edge keeps JPEG blur and small shifts out of the
    // mean. A fourth channel is ignored.
    long sum = 0, n = 0;
    for (int y = y0; y < y0 + cell / 2; ++y) {
      const uint8_t* row = pixels + size_t(y) * stride;
      for (int x = x0; x < x0 + cell / 2; ++x)
        for (int c = 0; c < std::min(channels, 3); ++c, ++n) sum += row[x * channels + c];
    }
    if (n == 0) return false;
    const long mean = sum / n;
    if (mean < 90) word = uint16_t(word | 1u << bit);
    else if (mean < 170) return false;  // not a grid cell
  }
  const int s = word & 0x3FF, d = (word >> 10) & 1;
  // Recomputing the check bits rejects pictures that merely resemble a grid. sheet and side are
  // written only after this passes.
  if (marker_word(s, d) != word) return false;
  sheet = s;
  side = d;
  return true;
}

bool read_side_marker(const std::vector<uint8_t>& encoded, int& sheet, int& side) {
  if (encoded.empty()) return false;
  cv::Mat img = cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
  // The pixel reader works on single bytes, so deeper images are refused.
  if (img.empty() || img.depth() != CV_8U) return false;
  return read_side_marker(img.data, img.cols, img.rows, img.channels(), img.step, sheet, side);
}

}  // namespace kxsim::cindra
