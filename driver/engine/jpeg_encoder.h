// JPEG encoding through TurboJPEG, straight from the caller's rows, into a
// heap block that can be handed on without another copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct jpeg_rows {
  const uint8_t* pixels = nullptr;  // the first stored row
  int width = 0;
  int height = 0;
  size_t pitch = 0;  // bytes from one stored row to the next
  int channels = 0;  // 1 gray, 3 colour
  bool bgr = false;  // colour stored blue first
  bool bottom_up = false;  // the last stored row is the top of the page
};

struct malloc_free {
  void operator()(void* p) const { free(p); }
};

// An encoded image in a block of malloc, so that a caller who frees with
// free() can take it over.
struct jpeg_bytes {
  std::unique_ptr<uint8_t, malloc_free> data;
  size_t size = 0;
};

// Encodes at the quality (clamped to 1..100) with 4:2:0 chroma, the JFIF
// density set to the two resolutions in dots per inch; SCANNER_ERR_OK,
// SCANNER_ERR_INSUFFICIENT_MEMORY, or SCANNER_ERR_NO_DATA when there is no
// page or the encoder fails.
int encode_jpeg(const jpeg_rows& rows, int quality, int dpi_x, int dpi_y, jpeg_bytes& out);
