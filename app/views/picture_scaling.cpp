// Smooth scaling of a large page to a much smaller size, fast enough for a whole A4 page.
#include "views/picture_scaling.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Averages each k x k block of bytes lane by lane, one pass over the page.
QImage boxShrink(const QImage& source, int k) {
  const int bytes = source.depth() / 8;
  const int w = source.width() / k, h = source.height() / k;
  QImage shrunk(w, h, source.format());
  std::vector<uint32_t> sums(size_t(w) * bytes);
  const uint32_t area = uint32_t(k) * uint32_t(k);
  for (int y = 0; y < h; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int dy = 0; dy < k; ++dy) {
      const uchar* row = source.constScanLine(y * k + dy);
      for (int x = 0; x < w; ++x) {
        uint32_t* sum = &sums[size_t(x) * bytes];
        const uchar* block = row + size_t(x) * k * bytes;
        for (int dx = 0; dx < k; ++dx)
          for (int b = 0; b < bytes; ++b) sum[b] += block[dx * bytes + b];
      }
    }
    uchar* out = shrunk.scanLine(y);
    for (size_t i = 0; i < sums.size(); ++i) out[i] = uchar((sums[i] + area / 2) / area);
  }
  return shrunk;
}

}  // namespace

QImage scaledPicture(const QImage& picture, QSize size) {
  const int k = std::min(picture.width() / size.width(), picture.height() / size.height());
  const QImage start = k >= 2 && picture.depth() % 8 == 0 ? boxShrink(picture, k) : picture;
  return start.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
