// JPEG encoding of the emulated device's pages into memory kept from page to page.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace kxsim::fremo {

// Encodes an 8-bit gray or BGR page (a part of a larger one included) at the
// quality, baseline, as OpenCV's JPEG writer does with only the quality given:
// the same bytes. The encoder writes into `scratch`, which keeps its memory
// for the next page; `out` gets the file. False when libjpeg refuses.
bool encode_jpeg(const cv::Mat& page, int quality, std::vector<uint8_t>& scratch,
                 std::vector<uint8_t>& out);

}  // namespace kxsim::fremo
