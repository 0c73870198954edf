// Tone curve fitting and the tone record.
#include "tone_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// A tone curve is kept as control points and the polynomial through them, which fit() gets by
// solving one linear equation per point here. points[0] and points[1] are the left and right ends;
// interior points follow from index 2 in rising level. An edit runs pick_point(), drag_to(),
// release(), with level_near() turning a click into a level first. tone_record moves curves to and
// from the byte record, where the outputs are stored as a full table.
std::vector<double> solve_linear_system(std::vector<std::vector<double>> rows) {
  const size_t n = rows.size();
  for (size_t col = 0; col < n; ++col) {
    size_t pivot = col;
    for (size_t r = col + 1; r < n; ++r)
      if (std::fabs(rows[r][col]) > std::fabs(rows[pivot][col])) pivot = r;
    // Two points at one level give equal left sides, which elimination turns into a zero row; this
    // ends with the empty result.
    if (std::fabs(rows[pivot][col]) < 1e-12) return {};
    std::swap(rows[col], rows[pivot]);
    const double p = rows[col][col];
    for (double& v : rows[col]) v /= p;
    for (size_t r = col + 1; r < n; ++r) {
      const double f = rows[r][col];
      for (size_t c = col; c <= n; ++c) rows[r][c] -= f * rows[col][c];
    }
  }
  std::vector<double> x(n);
  // Pivots are already 1, so back substitution needs no division. For (0, 0) and (255, 255) it
  // yields 1 and 0, the line y = x.
  for (size_t i = n; i-- > 0;) {
    double s = rows[i][n];
    for (size_t c = i + 1; c < n; ++c) s -= rows[i][c] * x[c];
    x[i] = s;
  }
  return x;
}

void tone_curve::reset(unsigned new_colour) {
  points = {{0, 0}, {255, 255}};
  colour = new_colour;
  selected = -1;
  left_neighbour = 0;
  right_neighbour = 1;
  fit();
}

void tone_curve::fit() {
  const size_t n = points.size();
  std::vector<std::vector<double>> rows(n, std::vector<double>(n + 1));
  for (size_t i = 0; i < n; ++i) {
    // Level 2 among three points gives 4, 2, 1. At level 0 the last column is still 1, as pow(0,
    // 0) is 1.
    for (size_t j = 0; j < n; ++j) rows[i][j] = std::pow(static_cast<double>(points[i].first), double(n - 1 - j));
    rows[i][n] = points[i].second;
  }
  // Two points at one level leave no fit: the curve stays what it was.
  std::vector<double> solved = solve_linear_system(std::move(rows));
  if (!solved.empty()) coefficients = std::move(solved);
}

int tone_curve::value(int x) const {
  double s = 0;
  // Counted from the coefficients, not the points, as a failed fit keeps the earlier polynomial.
  const size_t n = coefficients.size();
  for (size_t j = 0; j < n; ++j) s += coefficients[j] * std::pow(static_cast<double>(x), double(n - 1 - j));
  s = std::min(255.0, std::max(0.0, s));
  // Either end may be the higher one: with end outputs 200 and 50, a result of 212 becomes 200.
  const int a = points[0].second, b = points[1].second;
  s = std::min<double>(std::max(a, b), std::max<double>(std::min(a, b), s));
  return static_cast<int>(s + 0.5);
}

int tone_curve::level_near(int x, int y) const {
  // Interior points go before the curve, so a click beside one selects it instead of adding a
  // neighbour.
  for (size_t i = 2; i < points.size(); ++i)
    if (std::abs(x - points[i].first) <= 3 && std::abs(y - points[i].second) < 4) return points[i].first;
  if (std::abs(value(x) - y) <= 2) return x;
  for (int l = std::max(0, x - 3); l <= std::min(255, x + 3); ++l)
    if (std::abs(value(l) - y) <= 2) return l;
  return -1;
}

void tone_curve::pick_point(int x) {
  int index = -1;
  if (static_cast<int>(points.size()) >= most_points) {
    for (size_t i = 2; i < points.size(); ++i)
      if (points[i].first == x) index = static_cast<int>(i);
  } else {
    size_t i = 2;
    for (; i < points.size(); ++i) {
      if (points[i].first == x) {
        index = static_cast<int>(i);
        break;
      }
      // Stopping at the first higher level keeps the order: with interior levels 64 and 192, level
      // 100 goes in at index 3.
      if (points[i].first > x) break;
    }
    if (index < 0) {
      points.insert(points.begin() + static_cast<long>(i), {x, value(x)});
      index = static_cast<int>(i);
      fit();
    }
  }
  selected = index;
  if (index < 0) return;
  // Index 1 is the right end, so the first interior point's left neighbour is 0 and the last one's
  // right neighbour is 1.
  left_neighbour = index - 1 == 1 ? 0 : index - 1;
  right_neighbour = index + 1 < static_cast<int>(points.size()) ? index + 1 : 1;
}

void tone_curve::drag_to(int x, int y) {
  if (selected < 0) return;
  // Between neighbours at 60 and 100, x stays within 61 to 99; distinct levels keep the fit
  // solvable.
  x = std::min(x, points[right_neighbour].first - 1);
  x = std::max(x, points[left_neighbour].first + 1);
  points[selected] = {x, y};
  edited = true;
  fit();
}

void tone_curve::release() {
  selected = -1;
  left_neighbour = 0;
  right_neighbour = 1;
}

void tone_curve::take_shape(const tone_curve& other) {
  const unsigned own = colour;
  const bool was_edited = edited;
  *this = other;
  colour = own;
  edited = was_edited;
}

namespace tone_record {

namespace {
// Five tables with four x bytes each fill bytes 12 to 31; the tables then run from 32 to 1312.
constexpr size_t count_at = 4, xs_at = 12, tables_at = 32, table_size = 256;
}

bool load(const uint8_t* record, int table, tone_curve& curve) {
  const int count = std::min<int>(record[count_at + table], 4);
  if (count < 2) return false;
  const uint8_t* xs = record + xs_at + 4 * table;
  const uint8_t* values = record + tables_at + table_size * table;
  std::vector<int> levels(xs, xs + count);
  std::sort(levels.begin(), levels.end());
  // Repeated levels would make the fit singular. Fewer than two distinct ones return false with
  // the curve untouched.
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  if (levels.size() < 2) return false;
  const unsigned colour = curve.colour;
  curve.reset(colour);
  curve.points = {{levels.front(), values[levels.front()]}, {levels.back(), values[levels.back()]}};
  for (size_t i = 1; i + 1 < levels.size(); ++i) curve.points.emplace_back(levels[i], values[levels[i]]);
  curve.fit();
  curve.edited = false;
  return true;
}

void store(uint8_t* record, int table, const tone_curve& curve) {
  const size_t count = std::min<size_t>(curve.points.size(), 4);
  record[count_at + table] = static_cast<uint8_t>(count);
  // Of a longer curve, both ends and the two lowest interior levels are kept; unused places become
  // 0.
  for (size_t i = 0; i < 4; ++i) record[xs_at + 4 * table + i] = i < count ? uint8_t(curve.points[i].first) : 0;
  uint8_t* values = record + tables_at + table_size * table;
  for (int x = 0; x < 256; ++x) values[x] = static_cast<uint8_t>(curve.value(x));
}

}  // namespace tone_record
