// Rendering the pages the emulated Fremo device captures, with their sheet markers.
#include "page_render.h"

#include "page_jpeg.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace kxsim::fremo {

namespace {

constexpr int marker_bits = 16;
constexpr int dark = 40;
constexpr int light = 215;

// The grid: a square half the page's shorter side, centred, near the top.
cv::Rect grid_rect(int width, int height) {
  const int side = std::max(8, std::min(width, height) / 2) / 4 * 4;
  return {(width - side) / 2, height / 12, side, side};
}

}  // namespace

// The gray paper is made once per page size. A page of another format is
// that paper in the format's own form: tinted for colour (blue at 15/16),
// thresholded at 128 for black and white. Every mark is one gray level, so
// drawing it into a page in that form's own value is the same as drawing it
// on gray paper and converting the whole page afterwards.
struct page_renderer::cache {
  int width = 0;
  int height = 0;
  cv::Mat texture;  // 8-bit gray paper with noise
  // The page drawn last, kept for the next one: making the blank paper again
  // under its marks alone costs far less than a whole page in fresh memory.
  cv::Mat page;
  int page_format = -1;         // the format `page` is in; -1 before the first
  std::vector<cv::Rect> marks;  // where it differs from the blank paper
  std::vector<uint8_t> encoded;  // the JPEG encoder's output, kept for its memory
};

namespace {

// Blue at 15/16 of the gray, rounded as an 8-bit scaling rounds it.
struct blue_table {
  uint8_t blue[256];
  blue_table() {
    cv::Mat levels(1, 256, CV_8UC1), scaled;
    for (int v = 0; v < 256; ++v) levels.at<uint8_t>(0, v) = uint8_t(v);
    levels.convertTo(scaled, CV_8U, 15.0 / 16.0);
    for (int v = 0; v < 256; ++v) blue[v] = scaled.at<uint8_t>(0, v);
  }
};

// `colour` (created when its size or type differs, else written where it
// lies, a part of a larger page included) as the tinted form of `gray`.
void tint(const cv::Mat& gray, cv::Mat& colour) {
  static const blue_table table;
  colour.create(gray.size(), CV_8UC3);
  for (int y = 0; y < gray.rows; ++y) {
    const uint8_t* in = gray.ptr<uint8_t>(y);
    uint8_t* out = colour.ptr<uint8_t>(y);
    for (int x = 0; x < gray.cols; ++x, out += 3) {
      out[0] = table.blue[in[x]];
      out[1] = out[2] = in[x];
    }
  }
}

void to_bilevel(const cv::Mat& gray, cv::Mat& bw) { cv::threshold(gray, bw, 128, 255, cv::THRESH_BINARY); }

// The blank paper under `area` of `page`, in the format's form.
void blank_paper(const cv::Mat& texture, image_format format, const cv::Rect& area, cv::Mat& page) {
  if (area.empty()) return;
  cv::Mat out = page(area);
  if (format == image_format::jpeg_color) {
    tint(texture(area), out);
  } else if (format == image_format::png_bilevel) {
    to_bilevel(texture(area), out);
  } else {
    texture(area).copyTo(out);
  }
}

// A gray level as the format's blank page holds it.
cv::Scalar level_in(image_format format, int level) {
  const cv::Mat gray(1, 1, CV_8UC1, cv::Scalar(level));
  cv::Mat out;
  if (format == image_format::jpeg_color) {
    tint(gray, out);
    const cv::Vec3b p = out.at<cv::Vec3b>(0, 0);
    return cv::Scalar(p[0], p[1], p[2]);
  }
  if (format == image_format::png_bilevel) {
    to_bilevel(gray, out);
    return cv::Scalar(out.at<uint8_t>(0, 0));
  }
  return cv::Scalar(level);
}

// The sheet's picture, scaled to the page's resolution, in the page's format,
// its top left corner at `at`, cut at the page's edges; the place it covers.
cv::Rect print_picture(cv::Mat& page, const page_request& r, cv::Point at) {
  cv::Mat gray = cv::imread(r.picture, cv::IMREAD_GRAYSCALE);
  if (gray.empty()) return {};
  if (r.picture_scale != 1) cv::resize(gray, gray, cv::Size(), r.picture_scale, r.picture_scale, cv::INTER_AREA);
  cv::Mat printed = gray;
  if (r.format == image_format::jpeg_color) tint(gray, printed);
  if (r.format == image_format::png_bilevel) to_bilevel(gray, printed);
  const cv::Rect place = cv::Rect(at, printed.size()) & cv::Rect(0, 0, page.cols, page.rows);
  if (place.empty()) return {};
  printed(cv::Rect(0, 0, place.width, place.height)).copyTo(page(place));
  return place;
}

// A filled rectangle, noted among the page's marks.
void mark(cv::Mat& page, const cv::Rect& r, const cv::Scalar& level, std::vector<cv::Rect>& marks) {
  cv::rectangle(page, r, level, cv::FILLED);
  marks.push_back(r & cv::Rect(0, 0, page.cols, page.rows));
}

}  // namespace

page_renderer::page_renderer() : cache_(std::make_unique<cache>()) {}
page_renderer::~page_renderer() = default;

std::vector<uint8_t> page_renderer::render(const page_request& r) {
  if (cache_->width != r.width || cache_->height != r.height) {
    cache_->width = r.width;
    cache_->height = r.height;
    cache_->texture.create(r.height, r.width, CV_8UC1);
    cv::RNG rng(0x5eed);
    rng.fill(cache_->texture, cv::RNG::NORMAL, 236, 5);
    cache_->page_format = -1;
  }
  // The kept page becomes the blank paper again: wholly when it was in
  // another format, else under the last page's marks alone.
  cv::Mat& page = cache_->page;
  const int type = r.format == image_format::jpeg_color ? CV_8UC3 : CV_8UC1;
  if (cache_->page_format != int(r.format) || page.size() != cache_->texture.size() ||
      page.type() != type) {
    page.create(cache_->texture.size(), type);
    blank_paper(cache_->texture, r.format, cv::Rect(0, 0, page.cols, page.rows), page);
    cache_->page_format = int(r.format);
  } else {
    for (const cv::Rect& m : cache_->marks) blank_paper(cache_->texture, r.format, m, page);
  }
  std::vector<cv::Rect>& marks = cache_->marks;
  marks.clear();
  if (!r.blank) {
    const cv::Scalar light_level = level_in(r.format, light);
    const cv::Scalar dark_level = level_in(r.format, dark);
    const cv::Scalar bar_level = level_in(r.format, 30);
    const cv::Rect g = grid_rect(r.width, r.height);
    const uint32_t code = (uint32_t(r.sheet) & 0x7FFF) << 1 | uint32_t(r.side & 1);
    const int cell = g.width / 4;
    mark(page, g, light_level, marks);
    // The cells lie inside the grid's mark.
    for (int i = 0; i < marker_bits; ++i) {
      const bool one = (code >> (marker_bits - 1 - i)) & 1;
      cv::Rect c(g.x + (i % 4) * cell, g.y + (i / 4) * cell, cell, cell);
      cv::rectangle(page, c, one ? dark_level : light_level, cv::FILLED);
    }
    const int bar = std::max(2, r.height / 120);
    if (!r.picture.empty()) {
      marks.push_back(print_picture(page, r, cv::Point(r.width / 10, g.y + g.height + 2 * bar)));
    } else {
      // Text bars below the grid, their count depending on the sheet.
      for (int y = g.y + g.height + 2 * bar, n = 0; y + bar < r.height - 2 * bar; y += 3 * bar, ++n) {
        const int len = r.width * (50 + (n * 37 + r.sheet * 11) % 40) / 100;
        mark(page, cv::Rect(r.width / 10, y, std::min(len, r.width * 8 / 10), bar), bar_level,
             marks);
      }
    }
  }
  cv::Mat delivered = page;
  if (r.area[2] > 0 && r.area[3] > 0) {
    // Clipped to the page; nothing at all when no pixel is left.
    const long long left = std::max(0, r.area[0]), top = std::max(0, r.area[1]);
    const long long right = std::min<long long>(r.width, (long long)r.area[0] + r.area[2]);
    const long long bottom = std::min<long long>(r.height, (long long)r.area[1] + r.area[3]);
    if (right <= left || bottom <= top) return {};
    delivered = page(cv::Rect(int(left), int(top), int(right - left), int(bottom - top)));
  }
  std::vector<uint8_t> out;
  switch (r.format) {
    case image_format::jpeg_gray:
    case image_format::jpeg_color:
      encode_jpeg(delivered, r.quality, cache_->encoded, out);
      break;
    case image_format::png_bilevel:
      cv::imencode(".png", delivered, out, {cv::IMWRITE_PNG_BILEVEL, 1});
      break;
  }
  return out;
}

bool read_page_marker(const uint8_t* pixels, int width, int height, int channels, size_t stride,
                      int& sheet, int& side) {
  if (!pixels || width < 16 || height < 16 || (channels != 1 && channels != 3 && channels != 4))
    return false;
  const cv::Rect g = grid_rect(width, height);
  const int cell = g.width / 4;
  uint32_t code = 0;
  int darkest = 255, lightest = 0;
  for (int i = 0; i < marker_bits; ++i) {
    const int x0 = g.x + (i % 4) * cell + cell / 4, y0 = g.y + (i / 4) * cell + cell / 4;
    long sum = 0, n = 0;
    for (int y = y0; y < y0 + cell / 2; ++y) {
      const uint8_t* row = pixels + size_t(y) * stride;
      for (int x = x0; x < x0 + cell / 2; ++x, ++n) sum += row[size_t(x) * size_t(channels)];
    }
    const int mean = n ? int(sum / n) : 255;
    darkest = std::min(darkest, mean);
    lightest = std::max(lightest, mean);
    code = code << 1 | (mean < 128 ? 1u : 0u);
  }
  // A page without a marker has no light grid cells and no dark ones.
  if (lightest < 170 || (code != 0 && darkest > 90)) return false;
  sheet = int(code >> 1);
  side = int(code & 1);
  return sheet > 0;
}

bool read_page_marker(const std::vector<uint8_t>& encoded, int& sheet, int& side) {
  if (encoded.empty()) return false;
  cv::Mat page = cv::imdecode(encoded, cv::IMREAD_GRAYSCALE);
  if (page.empty()) return false;
  return read_page_marker(page.data, page.cols, page.rows, 1, page.step, sheet, side);
}

}  // namespace kxsim::fremo
