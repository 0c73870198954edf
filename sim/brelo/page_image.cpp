// The pages the emulated Brelo device captures, with their sheet marker, and their record.
#include "page_image.h"

#include "bed_image.h"

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace kxsim::brelo {

namespace {

constexpr int paper = 235;
// read_page_marker takes a square's mean below 80 as dark and from 170 up as light, so dark and
// light need room to those limits for what JPEG changes.
constexpr int dark = 30;
constexpr int light = 225;
// 12 bits of sheet number, one side bit, three check bits.
constexpr int sheet_bits = 12;

// Sheet 1 gives 6 for side 0 and 1 for side 1. The added 1 makes a blank page fail: its squares
// all read as light, so the word is 0, while sheet 0, side 0 needs check bits of 1.
int check_bits(int sheet, int side) { return (sheet * 5 + side * 3 + 1) & 7; }

// The grid: a square a third of the shorter side, centred, near the top.
cv::Rect grid_rect(int width, int height) {
  // Rounded down to a multiple of 4 so that four cells fill it exactly: a page of 827x1165 gets a
  // square of 272 with cells of 68. The reader works it out from the image size too, so a frame or
  // crop that changes the size moves the spot it looks at.
  const int side = std::max(8, std::min(width, height) / 3) / 4 * 4;
  return {(width - side) / 2, height / 10, side, side};
}

// Sheet 1, side 0 gives 1 | 6 << 13, which is 0xC001. Numbers above 4095 wrap: 4097 is marked as
// 1.
uint16_t marker_word(int sheet, int side) {
  return uint16_t((sheet & 0xFFF) | (side & 1) << sheet_bits | check_bits(sheet & 0xFFF, side & 1) << 13);
}

}  // namespace

std::vector<uint8_t> render_page(const page_request& r) {
  const bool color = r.format == image_format::jpeg_color;
  cv::Mat page(std::max(16, r.height), std::max(16, r.width), color ? CV_8UC3 : CV_8UC1,
                color ? cv::Scalar(paper, paper, paper) : cv::Scalar(paper));
  if (r.texture) {
    cv::Mat grain(page.size(), CV_16SC(page.channels()));
    cv::RNG rng(uint64_t(r.sheet) * 2 + uint64_t(r.side) + 1);
    rng.fill(grain, cv::RNG::NORMAL, 0, 12);
    cv::Mat noisy;
    // Signed 16-bit values hold sums outside 0 to 255, which the conversion back clips: 235 + 24
    // ends as 255.
    page.convertTo(noisy, CV_16S);
    noisy += grain;
    noisy.convertTo(page, CV_8U);
  }
  if (!r.blank) {
    const int w = page.cols, h = page.rows;
    // Text bars under the grid, and a coloured band that makes colour pages colourful.
    const int bar_h = std::max(2, h / 120);
    for (int y = h / 2, n = 0; y + bar_h < h * 9 / 10; y += bar_h * 3, ++n) {
      const int len = w * (60 + (n * 37 + r.sheet * 11) % 30) / 100;
      cv::rectangle(page, cv::Rect(w / 10, y, std::min(len, w * 8 / 10), bar_h),
                    cv::Scalar(dark, dark, dark), cv::FILLED);
    }
    if (color)
      cv::rectangle(page, cv::Rect(0, h * 92 / 100, w, h / 25), cv::Scalar(60, 60, 200), cv::FILLED);
    const cv::Rect g = grid_rect(w, h);
    const int cell = g.width / 4;
    const uint16_t word = marker_word(r.sheet, r.side);
    for (int bit = 0; bit < 16; ++bit) {
      const int v = (word >> bit) & 1 ? dark : light;
      cv::rectangle(page, cv::Rect(g.x + (bit % 4) * cell, g.y + (bit / 4) * cell, cell, cell),
                    cv::Scalar(v, v, v), cv::FILLED);
    }
  }
  page = lay_on_bed(page, r.skew_deg, r.frame);
  std::vector<uint8_t> out;
  if (r.format == image_format::png_gray) cv::imencode(".png", page, out);
  else cv::imencode(".jpg", page, out, {cv::IMWRITE_JPEG_QUALITY, std::clamp(r.quality, 1, 100)});
  return out;
}

// Cuts each side into 1024-byte blocks of 1023 data bytes and a closing marker, 0 for front and
// 255 for back. A 2000-byte front makes two, the second with 977 bytes and 46 zeros.
std::vector<uint8_t> block_record(const std::vector<uint8_t>& front, const std::vector<uint8_t>& back,
                                  bool interleaved) {
  constexpr size_t payload = 1023;
  const size_t front_blocks = (front.size() + payload - 1) / payload;
  const size_t back_blocks = (back.size() + payload - 1) / payload;
  std::vector<uint8_t> out;
  out.reserve((front_blocks + back_blocks) * 1024);
  auto put = [&](const std::vector<uint8_t>& src, size_t index, uint8_t marker) {
    const size_t from = index * payload;
    const size_t n = std::min(payload, src.size() - from);
    out.insert(out.end(), src.begin() + long(from), src.begin() + long(from + n));
    out.insert(out.end(), payload - n, 0);
    out.push_back(marker);
  };
  size_t f = 0, b = 0;
  while (f < front_blocks || b < back_blocks) {
    // When interleaved, front leads, and once one side runs out the rest of the other follows:
    // three front blocks and one back go out as front, back, front, front.
    if (f < front_blocks && (!interleaved || f <= b || b == back_blocks)) put(front, f++, 0);
    else put(back, b++, 255);
  }
  return out;
}

bool read_page_marker(const uint8_t* pixels, int width, int height, int channels, size_t stride,
                      int& sheet, int& side) {
  if (!pixels || width < 16 || height < 16 || (channels != 1 && channels != 3 && channels != 4))
    return false;
  const cv::Rect g = grid_rect(width, height);
  const int cell = g.width / 4;
  uint16_t word = 0;
  for (int bit = 0; bit < 16; ++bit) {
    // Mean of the middle half of the cell, all channels.
    const int x0 = g.x + (bit % 4) * cell + cell / 4, y0 = g.y + (bit / 4) * cell + cell / 4;
    long sum = 0, n = 0;
    for (int y = y0; y < y0 + cell / 2; ++y) {
      const uint8_t* row = pixels + size_t(y) * stride;
      for (int x = x0; x < x0 + cell / 2; ++x)
        for (int c = 0; c < std::min(channels, 3); ++c, ++n) sum += row[x * channels + c];
    }
    if (n == 0) return false;
    const long mean = sum / n;
    if (mean < 80) word = uint16_t(word | 1u << bit);
    else if (mean < 170) return false;  // neither square colour: no grid here
  }
  const int s = word & 0xFFF, sd = (word >> sheet_bits) & 1;
  // The outputs are set only after this check, so a failed read leaves them as they were.
  if ((word >> 13) != check_bits(s, sd)) return false;
  sheet = s;
  side = sd;
  return true;
}

bool read_page_marker(const std::vector<uint8_t>& encoded, int& sheet, int& side) {
  if (encoded.empty()) return false;
  cv::Mat m;
  try {
    m = cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
  } catch (const cv::Exception&) {
    return false;
  }
  // The reader takes one byte per sample, so deeper images are turned away.
  if (m.empty() || m.depth() != CV_8U) return false;
  return read_page_marker(m.data, m.cols, m.rows, m.channels(), m.step, sheet, side);
}

}  // namespace kxsim::brelo
