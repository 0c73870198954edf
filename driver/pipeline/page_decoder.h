// Decodes one encoded device image (JPEG, PNG, TIFF or BMP) straight into a
// page of 8-bit samples in the order the stages work in: blue-green-red with
// colour, else gray. The page's buffer is reused when it already has the size
// and type, so that a steady scan decodes into the same memory.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>

namespace kx::pipeline {

// False, leaving the page empty, when the bytes are no image it can read.
bool decode_page(const uint8_t* bytes, size_t size, bool colour, cv::Mat& page);

}  // namespace kx::pipeline
