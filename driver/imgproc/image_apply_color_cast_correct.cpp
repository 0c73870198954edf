// Colour-cast correction through a fixed hue curve.
#include "imgproc/image_apply_color_cast_correct.h"

#include <vector>

#include <opencv2/imgproc.hpp>

namespace kx::imgproc {

// Shifts the hues of a colour page through a 256-entry lookup and leaves gray pages alone. The
// constructor puts the curve into a one-row matrix, and apply splits the page into hue, saturation
// and value, replaces the hue plane and converts back. Hue 0, for example, becomes 16.
const uint8_t CImageApplyColorCastCorrect::hue_curve[256] = {
    16,  17,  19,  20,  22,  23,  27,  27,  27,  28,  28,  29,  29,  30,  30,  31,
    31,  32,  33,  33,  33,  34,  34,  34,  35,  35,  35,  36,  36,  37,  37,  37,
    38,  38,  38,  39,  40,  40,  40,  41,  41,  41,  42,  42,  42,  43,  43,  43,
    44,  44,  44,  45,  45,  45,  46,  46,  46,  47,  47,  47,  48,  48,  48,  49,
    49,  49,  50,  50,  51,  52,  54,  56,  58,  60,  62,  64,  66,  68,  70,  72,
    74,  76,  78,  80,  82,  84,  86,  88,  90,  92,  94,  98,  99,  101, 102, 104,
    106, 107, 109, 110, 112, 114, 115, 117, 118, 120, 122, 123, 125, 126, 130, 130,
    130, 131, 131, 132, 132, 133, 133, 134, 134, 135, 135, 136, 136, 137, 137, 137,
    138, 138, 139, 139, 140, 140, 141, 141, 142, 142, 143, 144, 144, 144, 145, 145,
    146, 146, 147, 147, 148, 148, 149, 150, 152, 154, 156, 158, 160, 162, 164, 166,
    168, 170, 172, 174, 178, 179, 180, 182, 183, 184, 186, 187, 188, 190, 191, 193,
    194, 195, 197, 198, 199, 201, 202, 203, 205, 206, 208, 209, 210, 212, 213, 214,
    216, 217, 218, 220, 223, 223, 224, 224, 225, 225, 226, 227, 227, 228, 228, 229,
    229, 230, 231, 231, 232, 232, 233, 233, 234, 235, 235, 236, 236, 237, 237, 238,
    239, 239, 240, 240, 241, 241, 242, 243, 243, 244, 244, 245, 245, 246, 247, 247,
    248, 248, 249, 249, 250, 251, 251, 252, 252, 253, 253, 254, 2,   5,   8,   10,
};

// The matrix constructor takes a non-const pointer and only wraps the array; clone gives table_
// its own copy, so the constant is never written.
CImageApplyColorCastCorrect::CImageApplyColorCastCorrect()
    : table_(cv::Mat(1, 256, CV_8UC1, const_cast<uint8_t*>(hue_curve)).clone()) {}

void CImageApplyColorCastCorrect::apply(cv::Mat& page, int) {
  if (page.channels() != 3 || page.empty()) return;
  cv::Mat hsv;
  // The FULL variant spreads hue over 0 to 255. Plain 8-bit HSV stops at 179 and would never reach
  // the upper entries; the conversion back must use the same scale.
  cv::cvtColor(page, hsv, cv::COLOR_BGR2HSV_FULL);
  std::vector<cv::Mat> planes;
  cv::split(hsv, planes);
  cv::LUT(planes[0], table_, planes[0]);
  cv::merge(planes, hsv);
  cv::cvtColor(hsv, page, cv::COLOR_HSV2BGR_FULL);
}

}  // namespace kx::imgproc
