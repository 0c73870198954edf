// The Dornell mark: a white "D" on a blue rounded square.
#include <cmath>

#include "edition.h"

namespace kx::edition {

namespace {

constexpr int side = 32;

void put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, unsigned v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

bool inside_rounded_square(int x, int y) {
  const int r = 6;
  const int cx = x < r ? r : x > side - 1 - r ? side - 1 - r : x;
  const int cy = y < r ? r : y > side - 1 - r ? side - 1 - r : y;
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The letter's stroke: a vertical bar and a half ring, 4 pixels wide.
bool on_letter(int x, int y) {
  if (y < 7 || y > 24) return false;
  if (x >= 9 && x <= 12) return true;
  const double dx = x - 12.0, dy = y - 15.5;
  const double d = std::sqrt(dx * dx + dy * dy);
  return x > 12 && d >= 5.5 && d <= 9.0;
}

std::vector<uint8_t> draw() {
  const unsigned mask_row = 4;  // 32 bits of AND mask per row
  const unsigned image_size = 40 + side * side * 4 + side * mask_row;
  std::vector<uint8_t> out;
  // ICONDIR and its one ICONDIRENTRY.
  put16(out, 0);
  put16(out, 1);
  put16(out, 1);
  out.push_back(side);
  out.push_back(side);
  out.push_back(0);
  out.push_back(0);
  put16(out, 1);
  put16(out, 32);
  put32(out, image_size);
  put32(out, 6 + 16);
  // BITMAPINFOHEADER: the height counts the XOR image and the AND mask.
  put32(out, 40);
  put32(out, side);
  put32(out, side * 2);
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, side * side * 4 + side * mask_row);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  // Rows bottom-up, BGRA.
  for (int y = side - 1; y >= 0; --y)
    for (int x = 0; x < side; ++x) {
      if (!inside_rounded_square(x, y)) {
        put32(out, 0);
      } else if (on_letter(x, y)) {
        put32(out, 0xFFFFFFFF);
      } else {
        out.insert(out.end(), {0xA0, 0x50, 0x1E, 0xFF});
      }
    }
  // AND mask: all zero, the alpha channel decides.
  out.insert(out.end(), side * mask_row, 0);
  return out;
}

}  // namespace

const std::vector<uint8_t>& application_icon() {
  static const std::vector<uint8_t> icon = draw();
  return icon;
}

}  // namespace kx::edition
