// One custom tone curve: up to six control points, the polynomial through
// them, and the point a drag moves; and the 1312-byte tone record the
// device keeps its curves in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct tone_curve {
  static constexpr int most_points = 6;

  std::vector<std::pair<int, int>> points;  // end points first, then interior ones by input level
  std::vector<double> coefficients;         // highest power first
  int selected = -1;
  int left_neighbour = 0, right_neighbour = 1;
  unsigned colour = 0;  // 0xRRGGBB
  bool edited = false;  // changed since it was loaded

  // The identity through (0, 0) and (255, 255).
  void reset(unsigned new_colour);
  void fit();
  // Output level of an input level: the polynomial limited to 0..255 and
  // to the range of the end points' outputs, rounded.
  int value(int x) const;
  // Selects the point at x, inserting one on the curve when there is room.
  void pick_point(int x);
  // The level a click at (x, y) selects (see pick_point), or -1.
  int level_near(int x, int y) const;
  // Moves the selected point, keeping it strictly between its neighbours.
  void drag_to(int x, int y);
  void release();
  // Copies another curve's points and fit, keeping its own colour and
  // edited flag.
  void take_shape(const tone_curve& other);
};

// Solves the n x (n + 1) augmented system in place (Gaussian elimination
// with partial pivoting); the solution, or empty when it is singular.
std::vector<double> solve_linear_system(std::vector<std::vector<double>> rows);

// The tone record: a 32-byte head (counts and x of up to four points per
// curve) and the tables gray, RGB, red, green, blue.
namespace tone_record {
constexpr size_t size = 1312;
enum : int { gray = 0, rgb = 1, red = 2, green = 3, blue = 4 };
// The curve of table t as its stored points (outputs read from its table);
// false when fewer than two points are stored.
bool load(const uint8_t* record, int table, tone_curve& curve);
// Writes an edited curve: its table, its point count and the x of its first
// four points.
void store(uint8_t* record, int table, const tone_curve& curve);
}  // namespace tone_record
