// KxImage fixtures of the image-operation tests.
#include "image_fixture.h"

#include <gtest/gtest.h>

namespace kx::ryimgproc_test {

// Builds KxImage fixtures from OpenCV pages and reads them back as displayed, so a test can
// compare matrices whatever the image's type and origin. For the pixels around a ROI, a test takes
// raw_pixels before the operation and passes that snapshot to changed_outside_roi afterwards. Both
// work in buffer order on the same image.
const uint32_t kAllTypes[6] = {KXBASE_IMGTYPE_BINARY, KXBASE_IMGTYPE_GRAY, KXBASE_IMGTYPE_BGR,
                               KXBASE_IMGTYPE_RGB,    KXBASE_IMGTYPE_BGRA, KXBASE_IMGTYPE_RGBA};
const uint32_t kAllOrigins[2] = {KXBASE_IMGORIGIN_TOP, KXBASE_IMGORIGIN_BOTTOM};

image_ptr make_image(const cv::Mat& page, uint32_t type, uint32_t origin) {
  // Describes the page, not the wanted image: a matrix has its top row first, and its step carries
  // any row padding.
  const KxImageInfo info{static_cast<uint32_t>(page.cols), static_cast<uint32_t>(page.rows),
                         page.channels() == 3 ? KXBASE_IMGTYPE_BGR : KXBASE_IMGTYPE_GRAY,
                         static_cast<uint32_t>(page.step[0]), KXBASE_IMGORIGIN_TOP};
  KxImage image = nullptr;
  EXPECT_EQ(KxBase_CreateImageFromData(page.data, &info, nullptr, type, origin, &image), 0);
  return image_ptr(image);
}

cv::Mat read_roi(KxImage image, bool gray) {
  KxImage copy = nullptr;
  EXPECT_EQ(KxBase_CloneImage(image, gray ? KXBASE_IMGTYPE_GRAY : KXBASE_IMGTYPE_BGR, KXBASE_IMGORIGIN_TOP,
                              &copy),
            0);
  image_ptr hold(copy);
  KxImageInfo info{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(copy, &info);
  KxBase_GetImageData(copy, &data);
  // This matrix only borrows the copy's memory, which hold frees on return; the clone at its end
  // makes the result independent.
  return cv::Mat(static_cast<int>(info.height), static_cast<int>(info.width), gray ? CV_8UC1 : CV_8UC3,
                 data, info.widthStep)
      .clone();
}

void set_roi(KxImage image, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
  const KxImageRoi roi{left, top, right, bottom};
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(KxBase_SetImageROI(image, &roi), 0);
}

std::vector<uint8_t> raw_pixels(KxImage image) {
  KxImageInfo info{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(image, &info);
  KxBase_GetImageData(image, &data);
  return std::vector<uint8_t>(data, data + static_cast<size_t>(info.widthStep) * info.height);
}

int changed_outside_roi(KxImage image, const std::vector<uint8_t>& before) {
  KxImageInfo info{};
  KxImageRoi roi{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(image, &info);
  KxBase_GetImageROI(image, &roi);
  KxBase_GetImageData(image, &data);
  // Relies on the numeric order of the type constants: once binary and gray are ruled out, values
  // up to RGB have three bytes.
  const int bits = info.type == KXBASE_IMGTYPE_BINARY ? 1
                   : info.type == KXBASE_IMGTYPE_GRAY ? 8
                   : info.type <= KXBASE_IMGTYPE_RGB  ? 24
                                                      : 32;
  int changed = 0;
  for (uint32_t b = 0; b < info.height; ++b) {
    // The ROI counts displayed rows, the buffer may run upwards: in a bottom-up image of height
    // 40, buffer row 0 is displayed row 39.
    const uint32_t row = info.origin == KXBASE_IMGORIGIN_BOTTOM ? info.height - 1 - b : b;
    const size_t start = static_cast<size_t>(b) * info.widthStep;
    for (uint32_t x = 0; x < info.width; ++x) {
      if (row >= roi.top && row < roi.bottom && x >= roi.left && x < roi.right) continue;
      if (bits == 1) {
        const size_t at = start + x / 8;
        // The leftmost pixel is the highest bit: x = 10 is mask 0x20 of byte 1.
        const int mask = 0x80 >> (x % 8);
        changed += (data[at] & mask) != (before[at] & mask);
      } else {
        const size_t at = start + static_cast<size_t>(x) * (bits / 8);
        // Counts bytes, so one pixel may add up to 4. Row padding is not compared.
        for (int k = 0; k < bits / 8; ++k) changed += data[at + k] != before[at + k];
      }
    }
  }
  return changed;
}

}  // namespace kx::ryimgproc_test
