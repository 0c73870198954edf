// JPEG pages that carry their resolution. OpenCV's JPEG writer has no
// parameters for the JFIF density, so it is set in the encoded bytes.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

// Sets the density of the JFIF header to dots per inch (each clamped to
// 0..65535), adding the header when the stream has none; false for bytes
// that do not start a JPEG stream.
bool set_jfif_density(std::vector<uint8_t>& jpeg, int dpi_x, int dpi_y);

// Encodes a page in blue-green-red order (or gray) at the quality with its
// resolution; SCANNER_ERR_OK, or SCANNER_ERR_NO_DATA when the encoder fails.
int encode_jpeg(const cv::Mat& page, int quality, int dpi_x, int dpi_y, std::vector<uint8_t>& out);
