// JPEG encoding of the emulated device's pages into memory kept from page to page.
#include "page_jpeg.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace kxsim::fremo {

namespace {

// Output into a vector that doubles when full.
struct vector_destination {
  // The manager must stay the first member: libjpeg hands back only c->dest, and the callbacks
  // cast that pointer to the whole struct.
  jpeg_destination_mgr manager;
  std::vector<uint8_t>* bytes;
};

void start_output(j_compress_ptr c) {
  auto* d = reinterpret_cast<vector_destination*>(c->dest);
  d->manager.next_output_byte = d->bytes->data();
  d->manager.free_in_buffer = d->bytes->size();
}

// libjpeg calls this only when the buffer is completely full, so all of the old size counts as
// used. A full 65536-byte buffer becomes 131072, with writing resumed at offset 65536. The resize
// may move the memory, hence both fields are set anew. Doubling needs a size above zero, which
// encode_jpeg ensures.
boolean grow_output(j_compress_ptr c) {
  auto* d = reinterpret_cast<vector_destination*>(c->dest);
  const size_t used = d->bytes->size();
  d->bytes->resize(used * 2);
  d->manager.next_output_byte = d->bytes->data() + used;
  d->manager.free_in_buffer = d->bytes->size() - used;
  return TRUE;
}

void end_output(j_compress_ptr) {}

struct error_jump {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

// error_exit must not return to libjpeg, so this jumps to the setjmp in encode_jpeg.
[[noreturn]] void jump_back(j_common_ptr c) {
  std::longjmp(reinterpret_cast<error_jump*>(c->err)->back, 1);
}

}  // namespace

bool encode_jpeg(const cv::Mat& page, int quality, std::vector<uint8_t>& scratch,
                 std::vector<uint8_t>& out) {
  if (page.empty() || page.depth() != CV_8U || (page.channels() != 1 && page.channels() != 3))
    return false;
  if (scratch.size() < (size_t{1} << 16)) scratch.resize(size_t{1} << 16);
  jpeg_compress_struct c{};
  error_jump errors{};
  c.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jump_back;
  vector_destination destination{};
  destination.bytes = &scratch;
  destination.manager.init_destination = start_output;
  destination.manager.empty_output_buffer = grow_output;
  destination.manager.term_destination = end_output;
  // Set before the first libjpeg call that can fail. An error in any later one lands here, and
  // `out` is still untouched.
  if (setjmp(errors.back)) {
    jpeg_destroy_compress(&c);
    return false;
  }
  jpeg_create_compress(&c);
  c.dest = &destination.manager;
  c.image_width = static_cast<JDIMENSION>(page.cols);
  c.image_height = static_cast<JDIMENSION>(page.rows);
  c.input_components = page.channels();
  c.in_color_space = page.channels() == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < page.rows; ++y) {
    JSAMPROW row = const_cast<JSAMPLE*>(page.ptr<JSAMPLE>(y));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  // The file ends where the free space begins. `scratch` itself stays at its grown size, so its
  // length is not the file's.
  const size_t size = scratch.size() - destination.manager.free_in_buffer;
  jpeg_destroy_compress(&c);
  out.assign(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(size));
  return true;
}

}  // namespace kxsim::fremo
