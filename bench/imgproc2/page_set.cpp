// The seeded set of simulated scans and their ground truth.
#include "page_set.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace kx::bench {
namespace {

using nlohmann::json;

// generator::word() picks from this list by an index bounded by the array size, so entries can be
// added, but a changed count alters the text a given seed draws.
const char* const words[] = {
    "invoice", "account", "delivery", "scanner", "quarterly", "report", "summary", "total",
    "payment", "balance", "customer", "address", "product", "quantity", "receipt", "contract",
    "meeting", "minutes", "agenda", "schedule", "approved", "pending", "shipping", "order",
    "the", "and", "for", "with", "from", "number", "date", "page", "signature", "remarks"};

enum class page_mode { color, gray, bw };

// The literal goes into file names and into the truth's "mode" field, so changing one renames the
// output. A value outside the enum falls past the switch to the empty string.
const char* mode_name(page_mode mode) {
  switch (mode) {
    case page_mode::color: return "color";
    case page_mode::gray: return "gray";
    case page_mode::bw: return "bw";
  }
  return "";
}

// The first four kinds are the full pages of the skew set; the last four carry so little ink that
// blank_page files them as near blanks.
enum class content { text, table, photo, stamps, blank, page_number, signature, pencil_tick,
                     footer };

const char* content_name(content kind) {
  switch (kind) {
    case content::text: return "text";
    case content::table: return "table";
    case content::photo: return "photo";
    case content::stamps: return "stamps";
    case content::blank: return "blank";
    case content::page_number: return "page_number";
    case content::signature: return "signature";
    case content::pencil_tick: return "pencil_tick";
    case content::footer: return "footer";
  }
  return "";
}

// Rounds to the nearest pixel: 25 mm at 200 dpi is 196.85 and gives 197.
int mm_to_px(double mm, int dpi) { return static_cast<int>(std::lround(mm * dpi / 25.4)); }

// Holds the seeded engine behind layout, words and positions, with the drawing routines that use
// it. Each draw advances rng_, so adding, removing or reordering one changes whatever is drawn
// later, on this page and the next ones, for the same seed.
class generator {
 public:
  explicit generator(std::uint32_t seed) : rng_(seed) {}

  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  int uniform_int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::string word() { return words[uniform_int(0, static_cast<int>(std::size(words)) - 1)]; }

  // Paper with texture noise in cream (colour) or light gray.
  cv::Mat paper(cv::Size size, bool tinted) {
    // Channels are in BGR order, so blue below red gives the cream tone. Tinted paper takes two
    // numbers from rng_, untinted paper none.
    cv::Mat page(size, CV_8UC3, tinted ? cv::Scalar(235 + uniform(-6, 4), 240 + uniform(-6, 4), 245)
                                       : cv::Scalar(238, 240, 245));
    cv::Mat noise(size, CV_8UC3);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(2.5));
    cv::Mat signed_noise;
    noise.convertTo(signed_noise, CV_16SC3);
    cv::Mat wide;
    page.convertTo(wide, CV_16SC3);
    wide += signed_noise;
    wide.convertTo(page, CV_8UC3);
    return page;
  }

  // top is the baseline of the first line, as putText expects. Sizes are set for 300 dpi and
  // scaled: at 200 dpi with scale_pt 1.0 the font scale is 0.667, strokes are 1 pixel (1.33
  // rounded) and lines are 37 pixels apart (36.67 rounded).
  void text_block(cv::Mat& page, int dpi, int top, int lines, double scale_pt, cv::Scalar ink) {
    const double scale = scale_pt * dpi / 300.0;
    const int thickness = std::max(1, static_cast<int>(std::lround(2.0 * dpi / 300.0)));
    const int step = static_cast<int>(std::lround(55.0 * scale_pt * dpi / 300.0));
    const int left = mm_to_px(25, dpi);
    const int right = page.cols - mm_to_px(25, dpi);
    for (int line = 0; line < lines; ++line) {
      int x = left;
      const int y = top + line * step;
      // Lines with a baseline in the bottom 25 mm are dropped, so a block may come out shorter
      // than asked. The footer starts 32 mm from the bottom and still fits its two lines.
      if (y > page.rows - mm_to_px(25, dpi)) break;
      while (true) {
        const std::string w = word();
        int base = 0;
        const cv::Size ts = cv::getTextSize(w, cv::FONT_HERSHEY_SIMPLEX, scale, thickness, &base);
        // The word that doesn't fit ends the line and is thrown away, yet its draw has already
        // moved rng_ on.
        if (x + ts.width > right) break;
        cv::putText(page, w, cv::Point(x, y), cv::FONT_HERSHEY_SIMPLEX, scale, ink, thickness,
                    cv::LINE_AA);
        x += ts.width + static_cast<int>(ts.height * 0.6);
      }
    }
  }

  void table(cv::Mat& page, int dpi, int top) {
    const int left = mm_to_px(25, dpi), right = page.cols - mm_to_px(25, dpi);
    const int rows = 8, cols = 4, row_h = mm_to_px(8, dpi);
    const int t = std::max(1, dpi / 150);
    for (int r = 0; r <= rows; ++r)
      cv::line(page, {left, top + r * row_h}, {right, top + r * row_h}, cv::Scalar(40, 40, 40), t);
    for (int c = 0; c <= cols; ++c) {
      // Multiplying before dividing puts the last line exactly on right. At 300 dpi the table is
      // 1890 wide; four steps of a truncated 472 would stop 2 pixels short.
      const int x = left + c * (right - left) / cols;
      cv::line(page, {x, top}, {x, top + rows * row_h}, cv::Scalar(40, 40, 40), t);
    }
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        cv::putText(page, std::to_string(uniform_int(10, 9999)),
                    {left + c * (right - left) / cols + row_h / 3, top + r * row_h + 2 * row_h / 3},
                    cv::FONT_HERSHEY_SIMPLEX, 0.9 * dpi / 300.0, cv::Scalar(30, 30, 30), t,
                    cv::LINE_AA);
  }

  void photo(cv::Mat& page, int dpi, int top) {
    const cv::Rect box(mm_to_px(40, dpi), top, mm_to_px(130, dpi), mm_to_px(80, dpi));
    // The intersection keeps the region valid when the photo reaches past the page. region shares
    // its pixels with page, so the drawing below lands in the page and circles are cut off at the
    // photo's border.
    cv::Mat region = page(box & cv::Rect(0, 0, page.cols, page.rows));
    for (int y = 0; y < region.rows; ++y) {
      auto* row = region.ptr<cv::Vec3b>(y);
      for (int x = 0; x < region.cols; ++x)
        row[x] = cv::Vec3b(static_cast<uchar>(60 + 150 * x / region.cols),
                           static_cast<uchar>(80 + 120 * y / region.rows),
                           static_cast<uchar>(180 - 100 * x / region.cols));
    }
    for (int i = 0; i < 6; ++i)
      cv::circle(region, {uniform_int(0, region.cols), uniform_int(0, region.rows)},
                 uniform_int(region.rows / 10, region.rows / 3),
                 cv::Scalar(uniform_int(0, 255), uniform_int(0, 255), uniform_int(0, 255)),
                 cv::FILLED, cv::LINE_AA);
  }

  void stamps(cv::Mat& page, int dpi) {
    const cv::Point centre(page.cols - mm_to_px(60, dpi), page.rows - mm_to_px(70, dpi));
    cv::circle(page, centre, mm_to_px(18, dpi), cv::Scalar(40, 40, 200), std::max(2, dpi / 60),
               cv::LINE_AA);
    cv::putText(page, "PAID", centre + cv::Point(-mm_to_px(11, dpi), mm_to_px(3, dpi)),
                cv::FONT_HERSHEY_SIMPLEX, 1.6 * dpi / 300.0, cv::Scalar(40, 40, 200),
                std::max(2, dpi / 100), cv::LINE_AA);
    for (int i = 0; i < 5; ++i) {
      const cv::Rect answer(mm_to_px(30 + 22 * i, dpi), page.rows - mm_to_px(40, dpi),
                            mm_to_px(15, dpi), mm_to_px(8, dpi));
      cv::rectangle(page, answer, cv::Scalar(60, 60, 220), std::max(1, dpi / 150));
    }
  }

  void draw_content(cv::Mat& page, int dpi, content kind, int page_no) {
    // Taken before the switch, so each kind uses up this draw, even blank, which draws nothing.
    const int top = mm_to_px(uniform(22, 35), dpi);
    switch (kind) {
      case content::text:
        text_block(page, dpi, top, 40, 1.0, cv::Scalar(20, 20, 20));
        break;
      case content::table:
        text_block(page, dpi, top, 6, 1.0, cv::Scalar(20, 20, 20));
        // The table is 8 rows of 8 mm, so it ends 104 mm below top, clear of the text at 120 mm.
        // The photo case works alike: 35 + 80 = 115 mm, then text at 130 mm.
        table(page, dpi, top + mm_to_px(40, dpi));
        text_block(page, dpi, top + mm_to_px(120, dpi), 12, 1.0, cv::Scalar(90, 30, 20));
        break;
      case content::photo:
        text_block(page, dpi, top, 5, 1.2, cv::Scalar(20, 20, 20));
        photo(page, dpi, top + mm_to_px(35, dpi));
        text_block(page, dpi, top + mm_to_px(130, dpi), 14, 1.0, cv::Scalar(20, 20, 20));
        break;
      case content::stamps:
        text_block(page, dpi, top, 25, 1.0, cv::Scalar(120, 40, 20));
        stamps(page, dpi);
        break;
      case content::blank:
        break;
      case content::page_number:
        cv::putText(page, "- " + std::to_string(page_no) + " -",
                    {page.cols / 2 - mm_to_px(5, dpi), page.rows - mm_to_px(15, dpi)},
                    cv::FONT_HERSHEY_SIMPLEX, 1.0 * dpi / 300.0, cv::Scalar(20, 20, 20),
                    std::max(1, dpi / 150), cv::LINE_AA);
        break;
      case content::signature: {
        const int y = page.rows - mm_to_px(uniform(50, 90), dpi);
        cv::line(page, {mm_to_px(110, dpi), y}, {mm_to_px(180, dpi), y}, cv::Scalar(30, 30, 30),
                 std::max(1, dpi / 150), cv::LINE_AA);
        break;
      }
      case content::pencil_tick: {
        const cv::Point p(mm_to_px(uniform(60, 150), dpi), mm_to_px(uniform(60, 230), dpi));
        const int s = mm_to_px(4, dpi);
        const cv::Scalar pencil(110, 110, 110);
        cv::line(page, p, p + cv::Point(s / 2, s / 2), pencil, std::max(1, dpi / 150), cv::LINE_AA);
        cv::line(page, p + cv::Point(s / 2, s / 2), p + cv::Point(s * 3 / 2, -s), pencil,
                 std::max(1, dpi / 150), cv::LINE_AA);
        break;
      }
      case content::footer:
        text_block(page, dpi, page.rows - mm_to_px(32, dpi), 2, 0.8, cv::Scalar(40, 40, 40));
        break;
    }
  }

  // What makes a truly blank page look used: light specks, show-through, tint.
  void blank_noise(cv::Mat& page, int dpi) {
    for (int i = 0; i < uniform_int(3, 12); ++i)
      cv::circle(page, {uniform_int(0, page.cols - 1), uniform_int(0, page.rows - 1)},
                 std::max(1, dpi / 200), cv::Scalar::all(uniform(200, 225)), cv::FILLED);
    if (uniform(0, 1) < 0.5) {
      // The ghost starts as a copy of the page, so the blend changes only the places under its
      // text. Mirrored ink of 20 on paper near 240, at a contrast of 0.03 to 0.10, darkens the
      // page by about 7 to 22 levels.
      cv::Mat ghost = page.clone();
      text_block(ghost, dpi, mm_to_px(30, dpi), 30, 1.0, cv::Scalar(20, 20, 20));
      cv::flip(ghost, ghost, 1);
      const double contrast = uniform(0.03, 0.10);
      cv::addWeighted(page, 1.0 - contrast, ghost, contrast, 0, page);
    }
  }

  // Lid at about 20 +- 4 with bright sensor stripes a few pixels wide.
  cv::Mat lid(cv::Size size, bool white) {
    cv::Mat canvas(size, CV_8UC3);
    if (white) {
      cv::randn(canvas, cv::Scalar::all(250), cv::Scalar::all(2));
      return canvas;
    }
    cv::randn(canvas, cv::Scalar::all(20), cv::Scalar::all(4));
    for (int i = 0; i < uniform_int(1, 4); ++i) {
      // A stripe is at most 3 pixels wide and x stops at width - 4, so the rectangle stays inside
      // the canvas; wider stripes need a lower limit.
      const int x = uniform_int(0, size.width - 4);
      canvas(cv::Rect(x, 0, uniform_int(1, 3), size.height)).setTo(cv::Scalar::all(uniform(180, 230)));
    }
    return canvas;
  }

 private:
  std::mt19937 rng_;
};

// Where one sheet lies in its scan. The warp, the holes, the stain and the truth all go through
// the same transform, which keeps pixels and ground truth in step. quad is not rounded and may lie
// slightly outside the canvas when the paper touches the border.
struct scan_geometry {
  cv::Mat transform;  // paper -> canvas
  cv::Size canvas;
  std::vector<cv::Point2d> quad;  // paper corners in the canvas: TL, TR, BR, BL
};

cv::Point2d map_point(const cv::Mat& m, cv::Point2d p) {
  return {m.at<double>(0, 0) * p.x + m.at<double>(0, 1) * p.y + m.at<double>(0, 2),
          m.at<double>(1, 0) * p.x + m.at<double>(1, 1) * p.y + m.at<double>(1, 2)};
}

// Turns the paper about its centre, then moves that centre to its place in the canvas. bw and bh
// are the sides of the upright box around the turned sheet: 1654 x 2339 at 44 degrees needs about
// 2815 x 2832.
scan_geometry place_paper(generator& gen, cv::Size paper, double skew_deg, bool touch_left) {
  const double a = skew_deg * CV_PI / 180.0;
  const double bw = std::abs(paper.width * std::cos(a)) + std::abs(paper.height * std::sin(a));
  const double bh = std::abs(paper.width * std::sin(a)) + std::abs(paper.height * std::cos(a));
  const double grow_x = gen.uniform(0.04, 0.08), grow_y = gen.uniform(0.04, 0.08);
  scan_geometry g;
  g.canvas = cv::Size(static_cast<int>(std::ceil(bw * (1 + grow_x))) + 8,
                      static_cast<int>(std::ceil(bh * (1 + grow_y))) + 8);
  // The shift is at most 0.3 of half the spare room, so the whole sheet stays in view. With bw
  // 1654 and grow_x 0.05 the canvas is 1745 wide, which leaves 91 pixels and a shift of up to
  // 13.65.
  cv::Point2d centre(g.canvas.width / 2.0 + gen.uniform(-0.3, 0.3) * (g.canvas.width - bw) / 2,
                     g.canvas.height / 2.0 + gen.uniform(-0.3, 0.3) * (g.canvas.height - bh) / 2);
  // Puts the leftmost corner at x = -1, so the paper runs off the left border. The random shift
  // has been drawn all the same, and its vertical part still applies.
  if (touch_left) centre.x = bw / 2.0 - 1.0;
  // Positive skew turns the paper counter-clockwise on screen.
  g.transform = cv::getRotationMatrix2D(cv::Point2f(paper.width / 2.0f, paper.height / 2.0f),
                                        skew_deg, 1.0);
  g.transform.at<double>(0, 2) += centre.x - paper.width / 2.0;
  g.transform.at<double>(1, 2) += centre.y - paper.height / 2.0;
  const cv::Point2d corners[] = {{0, 0}, {double(paper.width), 0},
                                 {double(paper.width), double(paper.height)}, {0, double(paper.height)}};
  for (const auto& c : corners) g.quad.push_back(map_point(g.transform, c));
  return g;
}

json quad_json(const std::vector<cv::Point2d>& quad) {
  json q = json::array();
  for (const auto& p : quad) q.push_back({p.x, p.y});
  return q;
}

// The paper warped onto the lid; holes and a dog-ear let the lid show through.
cv::Mat compose(const cv::Mat& paper, const scan_geometry& g, const cv::Mat& lid,
                const std::vector<cv::Point2d>& holes_paper, int hole_radius, bool dog_ear, int dpi) {
  // The clone already has the final size and type, so BORDER_TRANSPARENT leaves the lid in place
  // wherever the paper doesn't reach. The caller's lid is not touched; duplex_sheet uses it for
  // both sides.
  cv::Mat canvas = lid.clone();
  cv::warpAffine(paper, canvas, g.transform, g.canvas, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
  const cv::Scalar lid_colour = cv::mean(lid(cv::Rect(0, 0, 8, 8)));
  // Holes arrive in paper coordinates and are mapped here; the radius stays as it is because the
  // transform has scale 1.
  for (const auto& h : holes_paper)
    cv::circle(canvas, map_point(g.transform, h), hole_radius, lid_colour, cv::FILLED, cv::LINE_AA);
  if (dog_ear) {
    const double s = mm_to_px(15, dpi);
    std::vector<cv::Point> tri;
    // The triangle reaches 2 pixels past the top right corner, so no rim of paper is left there.
    // At 200 dpi, with s = 118 and a width of 1654, it joins (1536, -2), (1656, -2) and (1656,
    // 118). The quad in the truth still gives the corner as if it were not folded.
    for (cv::Point2d p : {cv::Point2d(paper.cols - s, -2), cv::Point2d(paper.cols + 2, -2),
                          cv::Point2d(paper.cols + 2, s)}) {
      const cv::Point2d q = map_point(g.transform, p);
      tri.emplace_back(static_cast<int>(std::lround(q.x)), static_cast<int>(std::lround(q.y)));
    }
    cv::fillConvexPoly(canvas, tri, lid_colour, cv::LINE_AA);
  }
  return canvas;
}

// In color mode the result shares its pixels with the argument. For bw, gray values above 128
// become 255 and the rest 0.
cv::Mat to_mode(const cv::Mat& colour, page_mode mode) {
  if (mode == page_mode::color) return colour;
  cv::Mat gray;
  cv::cvtColor(colour, gray, cv::COLOR_BGR2GRAY);
  if (mode == page_mode::bw) cv::threshold(gray, gray, 128, 255, cv::THRESH_BINARY);
  return gray;
}

// bw goes to PNG because JPEG would smear its two levels into grays; quality is ignored there, so
// speck_page can pass 0. The returned name leaves out the folder, so the truth stays valid when
// the whole folder is moved.
std::string write_image(const std::string& folder, const std::string& name, const cv::Mat& image,
                        page_mode mode, int quality) {
  const std::string file = name + (mode == page_mode::bw ? ".png" : ".jpg");
  const std::vector<int> params = mode == page_mode::bw
                                      ? std::vector<int>{cv::IMWRITE_PNG_COMPRESSION, 3}
                                      : std::vector<int>{cv::IMWRITE_JPEG_QUALITY, quality};
  if (!cv::imwrite(folder + "/" + file, image, params))
    throw std::runtime_error("cannot write " + folder + "/" + file);
  return file;
}

// Keeps the sign and one decimal: 0 gives "+0.0" and -0.2 gives "-0.2".
std::string skew_tag(double skew) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f", skew);
  return text;
}

const cv::Size a4_mm(210, 297);

// Gives 1654 x 2339 at 200 dpi, 2480 x 3508 at 300 and 4961 x 7016 at 600.
cv::Size a4_at(int dpi) { return {mm_to_px(a4_mm.width, dpi), mm_to_px(a4_mm.height, dpi)}; }

// Draws the flat sheet, places it, warps it onto the lid and converts the mode last, so that gray
// and bw act on the finished scan. The first page of the set, index 1, becomes
// color200_skew+0.0_1.jpg.
json skew_page(generator& gen, const std::string& folder, int dpi, page_mode mode, double skew,
               content kind, bool touch_left, bool dog_ear, bool with_white_lid, int index) {
  const cv::Size size = a4_at(dpi);
  cv::Mat paper = gen.paper(size, true);
  gen.draw_content(paper, dpi, kind, index);
  const scan_geometry g = place_paper(gen, size, skew, touch_left);
  const std::string name = std::string(mode_name(mode)) + std::to_string(dpi) + "_skew" +
                           skew_tag(skew) + "_" + std::to_string(index);
  const int quality = gen.uniform_int(85, 95);
  const cv::Mat scan = to_mode(compose(paper, g, gen.lid(g.canvas, false), {}, 0, dog_ear, dpi), mode);
  json page = {{"set", "skew"}, {"file", write_image(folder, name, scan, mode, quality)},
               {"dpi", dpi}, {"mode", mode_name(mode)}, {"content", content_name(kind)},
               {"skew_deg", skew}, {"paper_px", {size.width, size.height}},
               {"canvas_px", {g.canvas.width, g.canvas.height}}, {"quad", quad_json(g.quad)},
               {"touching_border", touch_left}, {"dog_ear", dog_ear}, {"blank", false}};
  if (with_white_lid) {
    // Paper, geometry and quality are those of the dark scan, so quad and skew_deg hold for both
    // files and only the lid differs.
    const cv::Mat white = to_mode(compose(paper, g, gen.lid(g.canvas, true), {}, 0, dog_ear, dpi), mode);
    page["white_lid"] = write_image(folder, name + "_white", white, mode, quality);
  }
  return page;
}

json blank_page(generator& gen, const std::string& folder, int dpi, page_mode mode, content kind,
                int index) {
  const cv::Size size = a4_at(dpi);
  cv::Mat paper = gen.paper(size, gen.uniform(0, 1) < 0.7);
  // Only truly blank pages get specks and show-through. The near blanks have plain paper under
  // their mark, and their record says "blank" false.
  if (kind == content::blank) gen.blank_noise(paper, dpi);
  gen.draw_content(paper, dpi, kind, index);
  const double skew = gen.uniform(-2, 2);
  const scan_geometry g = place_paper(gen, size, skew, false);
  const std::string name = std::string(kind == content::blank ? "blank" : "nearblank") + "_" +
                           content_name(kind) + "_" + mode_name(mode) + std::to_string(dpi) + "_" +
                           std::to_string(index);
  const cv::Mat scan = to_mode(compose(paper, g, gen.lid(g.canvas, false), {}, 0, false, dpi), mode);
  return {{"set", kind == content::blank ? "blank" : "nearblank"},
          {"file", write_image(folder, name, scan, mode, gen.uniform_int(85, 95))},
          {"dpi", dpi}, {"mode", mode_name(mode)}, {"content", content_name(kind)},
          {"skew_deg", skew}, {"paper_px", {size.width, size.height}},
          {"canvas_px", {g.canvas.width, g.canvas.height}}, {"quad", quad_json(g.quad)},
          {"blank", kind == content::blank}};
}

// A sheet scanned on both sides: the back is the mirror image of the sheet's
// other face, so holes punched through it show at mirrored places.
json duplex_sheet(generator& gen, const std::string& folder, int dpi, int hole_count, bool stain,
                  int index) {
  const cv::Size size = a4_at(dpi);
  const int radius = mm_to_px(3, dpi);
  std::vector<cv::Point2d> holes;
  // Hole positions are paper pixels as seen from the front, 12 mm from the left edge. At 200 dpi
  // the four holes have y = 224.5, 854.5, 1484.5 and 2114.5, which is 80 mm apart around the
  // middle.
  const double x = mm_to_px(12, dpi);
  const double ys2[] = {size.height / 2.0 - mm_to_px(40, dpi), size.height / 2.0 + mm_to_px(40, dpi)};
  const double ys4[] = {size.height / 2.0 - mm_to_px(120, dpi), size.height / 2.0 - mm_to_px(40, dpi),
                        size.height / 2.0 + mm_to_px(40, dpi), size.height / 2.0 + mm_to_px(120, dpi)};
  // Any count other than 2 gets four holes, while the file name shows hole_count as passed.
  if (hole_count == 2)
    for (double y : ys2) holes.emplace_back(x, y);
  else
    for (double y : ys4) holes.emplace_back(x, y);

  cv::Mat front = gen.paper(size, true);
  gen.draw_content(front, dpi, index % 2 ? content::text : content::table, index);
  cv::Mat back_face = gen.paper(size, true);
  gen.draw_content(back_face, dpi, content::text, index + 100);
  json stain_truth = nullptr;
  if (stain) {
    // The stain imitates a hole, with the same radius and nearly the lid's colour, but is drawn on
    // the front face only. The back gets no more than a faint trace of it through the 5 percent
    // blend.
    const cv::Point2d at(size.width - mm_to_px(12, dpi), size.height / 2.0 + mm_to_px(60, dpi));
    cv::circle(front, at, radius, cv::Scalar(28, 26, 30), cv::FILLED, cv::LINE_AA);
    stain_truth = {{"paper_x", at.x}, {"paper_y", at.y}, {"r", radius}};
  }
  // Show-through of each face on the other.
  cv::Mat through;
  cv::flip(back_face, through, 1);
  cv::addWeighted(front, 0.95, through, 0.05, 0, front);
  cv::flip(front, through, 1);
  cv::Mat back_seen_flipped;
  // From here the back is kept mirrored, in the front's paper coordinates. One transform, one lid
  // and one list of holes then serve both sides, and the flip after compose turns the result into
  // the scan of the back.
  cv::flip(back_face, back_seen_flipped, 1);
  cv::addWeighted(back_seen_flipped, 0.95, front, 0.05, 0, back_seen_flipped);

  const double skew = gen.uniform(-3, 3);
  const scan_geometry g = place_paper(gen, size, skew, false);
  const cv::Mat lid = gen.lid(g.canvas, false);
  // Holes are cut after the show-through blend, so they appear at full strength on both sides.
  const cv::Mat front_scan = compose(front, g, lid, holes, radius, false, dpi);
  cv::Mat back_scan = compose(back_seen_flipped, g, lid, holes, radius, false, dpi);
  cv::flip(back_scan, back_scan, 1);

  json front_holes = json::array(), back_holes = json::array();
  for (const auto& h : holes) {
    const cv::Point2d c = map_point(g.transform, h);
    front_holes.push_back({{"x", c.x}, {"y", c.y}, {"r", radius}});
    // cv::flip sends column c to width - 1 - c: a hole at x = 150 in a canvas 1745 wide is at 1594
    // on the back. The quad and skew_deg recorded below are those of the front and need the same
    // mirroring for the back.
    back_holes.push_back({{"x", g.canvas.width - 1 - c.x}, {"y", c.y}, {"r", radius}});
  }
  if (stain) {
    const cv::Point2d c = map_point(g.transform, {stain_truth["paper_x"], stain_truth["paper_y"]});
    stain_truth["x"] = c.x;
    stain_truth["y"] = c.y;
  }
  const std::string name = "duplex" + std::to_string(dpi) + "_" + std::to_string(hole_count) +
                           "holes" + (stain ? "_stain_" : "_") + std::to_string(index);
  const int quality = gen.uniform_int(88, 95);
  return {{"set", "duplex"}, {"dpi", dpi}, {"mode", "color"}, {"skew_deg", skew},
          {"front", write_image(folder, name + "_front", front_scan, page_mode::color, quality)},
          {"back", write_image(folder, name + "_back", back_scan, page_mode::color, quality)},
          {"paper_px", {size.width, size.height}}, {"canvas_px", {g.canvas.width, g.canvas.height}},
          {"quad", quad_json(g.quad)}, {"front_holes", front_holes}, {"back_holes", back_holes},
          {"stain", stain_truth}};
}

// A black-and-white page after cropping, with square specks of known sizes
// placed in the margins and between the lines.
json speck_page(generator& gen, const std::string& folder, int dpi, int index) {
  const cv::Size size = a4_at(dpi);
  cv::Mat paper(size, CV_8UC3, cv::Scalar::all(255));
  gen.text_block(paper, dpi, mm_to_px(30, dpi), 30, 1.0, cv::Scalar::all(0));
  // Thresholding removes the gray edges of the letters, so both saved images hold only 0 and 255.
  cv::Mat clean = to_mode(paper, page_mode::bw);
  cv::Mat noisy = clean.clone();
  json specks = json::array();
  const int margin = mm_to_px(12, dpi);
  for (int s : {1, 2, 3, 4, 6}) {
    for (int i = 0; i < 40; ++i) {
      // x stays within the 12 mm margin while text starts at 25 mm, so specks don't meet letters.
      // For s = 6 at 200 dpi it runs from 23 to 86; about half of the specks are mirrored to the
      // right margin.
      const int x = gen.uniform_int(margin / 4, margin - s - 2);
      const int y = gen.uniform_int(margin, size.height - margin);
      const int side_x = gen.uniform_int(0, 1) ? x : size.width - x - s;
      const cv::Rect r(side_x, y, s, s);
      // Looks for black in the speck's box grown by one pixel on each side, and drops the speck
      // without a new try if there is some. Kept specks therefore don't touch, even at corners,
      // and remain separate blobs of the listed size; a size may end up with fewer than 40.
      if (cv::countNonZero(noisy(r + cv::Size(2, 2) - cv::Point(1, 1)) == 0) > 0) continue;
      noisy(r).setTo(0);
      specks.push_back({{"x", r.x}, {"y", r.y}, {"size", s}});
    }
  }
  const std::string name = "specks_bw" + std::to_string(dpi) + "_" + std::to_string(index);
  return {{"set", "specks"}, {"dpi", dpi}, {"mode", "bw"},
          {"file", write_image(folder, name, noisy, page_mode::bw, 0)},
          {"clean", write_image(folder, name + "_clean", clean, page_mode::bw, 0)},
          {"specks", specks}};
}

}  // namespace

// index runs through all groups, keeps file names unique and also picks content. It and the
// generator's state carry over from page to page, so leaving out the 600 dpi pages changes all
// later ones. With them there are 113 records: 57 skewed, 24 blank, 16 near blank, 12 duplex and 4
// with specks.
nlohmann::json write_page_set(const page_set_options& options) {
  std::filesystem::create_directories(options.folder);
  generator gen(options.seed);
  json pages = json::array();
  int index = 0;
  // 44 and 46 lie on either side of 45 degrees, where the reading of a turned sheet flips: 46
  // equals -44 with width and height exchanged.
  const double skews[] = {0, 0.2, -0.2, 0.5, -0.5, 1, -1, 2, -2, 3, -3, 5, -5, 10, -10, 44, -44, 46, -46};
  const content kinds[] = {content::text, content::table, content::photo, content::stamps};
  for (int dpi : {200, 300}) {
    for (double skew : skews) {
      ++index;
      const content kind = kinds[index % 4];
      pages.push_back(skew_page(gen, options.folder, dpi, page_mode::color, skew, kind, false, false,
                                std::abs(skew) <= 10, index));
    }
    for (double skew : {0.0, 1.0, -3.0, 5.0}) {
      ++index;
      pages.push_back(skew_page(gen, options.folder, dpi, page_mode::gray, skew, kinds[index % 4],
                                false, false, true, index));
    }
    for (double skew : {0.0, -2.0}) {
      ++index;
      pages.push_back(skew_page(gen, options.folder, dpi, page_mode::bw, skew, content::text, false,
                                false, false, index));
    }
    ++index;
    pages.push_back(skew_page(gen, options.folder, dpi, page_mode::color, 1.5, content::text, true,
                              false, false, index));
    ++index;
    pages.push_back(skew_page(gen, options.folder, dpi, page_mode::color, -1.5, content::table, false,
                              true, false, index));
  }
  if (options.with_600_dpi)
    for (double skew : {0.0, 2.0, -5.0}) {
      ++index;
      pages.push_back(skew_page(gen, options.folder, 600, page_mode::color, skew, content::text,
                                false, false, true, index));
    }
  // Resolution repeats every 3 pages and mode every 4, so the 24 pages are two full rounds of a
  // 12-page pattern.
  for (int i = 0; i < 24; ++i) {
    ++index;
    pages.push_back(blank_page(gen, options.folder, i % 3 ? 200 : 300,
                               i % 4 == 3 ? page_mode::gray : page_mode::color, content::blank, index));
  }
  const content near[] = {content::page_number, content::signature, content::pencil_tick,
                          content::footer};
  for (int i = 0; i < 16; ++i) {
    ++index;
    pages.push_back(blank_page(gen, options.folder, i % 3 ? 200 : 300,
                               i % 4 == 3 ? page_mode::gray : page_mode::color, near[i % 4], index));
  }
  // Resolution repeats every 4 sheets, hole count every 2 and the stain every 3, so 12 sheets are
  // one full round.
  for (int i = 0; i < 12; ++i) {
    ++index;
    pages.push_back(duplex_sheet(gen, options.folder, i % 4 == 3 ? 300 : 200, i % 2 ? 4 : 2,
                                 i % 3 == 0, index));
  }
  for (int i = 0; i < 4; ++i) {
    ++index;
    pages.push_back(speck_page(gen, options.folder, i % 2 ? 300 : 200, index));
  }
  // Written last: an image that can't be saved throws before this point, and truth.json is then
  // not written by this run.
  json truth = {{"seed", options.seed}, {"pages", pages}};
  std::FILE* out = std::fopen((options.folder + "/truth.json").c_str(), "w");
  if (!out) throw std::runtime_error("cannot write " + options.folder + "/truth.json");
  const std::string text = truth.dump(1);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  return truth;
}

}  // namespace kx::bench
