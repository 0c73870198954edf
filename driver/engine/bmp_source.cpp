// Reading the BMP a format conversion starts from, out of a file or memory: headers, palette, dpi.
#include "engine/bmp_source.h"

#include "../kx_scanner.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

namespace {

constexpr size_t file_header_size = 14;
constexpr size_t info_header_size = 40;

// Values are put together byte by byte, so p needs no alignment.
uint16_t u16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32_at(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
int32_t i32_at(const uint8_t* p) { return static_cast<int32_t>(u32_at(p)); }

// Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, rounded up to 8 words
// or 32 bytes. The product is taken in 64 bits because a large width times 24 overflows 32.
uint64_t row_bytes(const bmp_info_header& h) {
  return (static_cast<uint64_t>(h.width) * h.bit_count + 31) / 32 * 4;
}

// A metre has 39.37 inches, so 11811 pixels per metre give 300 dpi. Adding 0.5 rounds correctly
// only for values of zero or more; read_bmp_bytes refuses negative ones first.
int dpi_of(int32_t pels_per_meter) {
  return static_cast<int>(static_cast<float>(pels_per_meter) / 39.37f + 0.5f);
}

// Gray levels of the palette entries (blue, green, red, reserved) that lie
// between the info header and the pixels, weighed as OpenCV weighs RGB.
void read_palette(const uint8_t* entries, size_t room, uint32_t used, bmp_source& out) {
  // Levels without a palette entry keep their own index as gray.
  for (int i = 0; i < 256; ++i) out.gray[i] = static_cast<uint8_t>(i);
  size_t count = used == 0 || used > 256 ? 256 : used;
  // A header may claim more entries than fit before the pixels; only whole entries inside that
  // room are read.
  if (count > room / 4) count = room / 4;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = entries + 4 * i;
    // The weights add up to 16384, or 1 << 14, so white stays 255; 8192 is half of that and
    // rounds. Pure red gives 76.
    const uint32_t level = (e[2] * 4899u + e[1] * 9617u + e[0] * 1868u + 8192u) >> 14;
    out.gray[i] = static_cast<uint8_t>(level);
    if (level != i) out.gray_is_identity = false;
  }
}

}  // namespace

// On success out.pixels points into the caller's bytes, which must outlive its use. The out fields
// are set only after all checks have passed.
int read_bmp_bytes(const uint8_t* bytes, size_t size, bmp_source& out) {
  if (!bytes || size <= file_header_size + info_header_size) return SCANNER_ERR_DATA_DAMAGED;
  if (bytes[0] != 'B' || bytes[1] != 'M') return SCANNER_ERR_DATA_DAMAGED;
  const uint32_t file_size = u32_at(bytes + 2);
  const uint32_t pixel_offset = u32_at(bytes + 10);
  const uint32_t info_size = u32_at(bytes + 14);
  // The sum is taken in 64 bits so that a huge info_size cannot wrap. These checks also keep the
  // two later subtractions from pixel_offset and size from going below zero.
  if (size < file_size || size < pixel_offset || info_size < info_header_size ||
      pixel_offset < file_header_size + static_cast<uint64_t>(info_size))
    return SCANNER_ERR_DATA_DAMAGED;

  const uint8_t* info = bytes + file_header_size;
  bmp_info_header h;
  h.width = i32_at(info + 4);
  h.height = i32_at(info + 8);
  h.bit_count = u16_at(info + 14);
  const uint32_t compression = u32_at(info + 16);
  h.x_pels_per_meter = i32_at(info + 24);
  h.y_pels_per_meter = i32_at(info + 28);
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN || h.x_pels_per_meter < 0 ||
      h.y_pels_per_meter < 0)
    return SCANNER_ERR_DATA_DAMAGED;
  if (compression != 0 || (h.bit_count != 1 && h.bit_count != 8 && h.bit_count != 24))
    return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  const uint64_t rows = static_cast<uint64_t>(h.height < 0 ? -static_cast<int64_t>(h.height)
                                                           : h.height);
  // The product cannot overflow: a row is at most about 6.4e9 bytes and there are fewer than 2^31
  // rows.
  if (row_bytes(h) * rows > size - pixel_offset) return SCANNER_ERR_DATA_DAMAGED;

  out.header = h;
  out.pixels = bytes + pixel_offset;
  out.stride = static_cast<size_t>(row_bytes(h));
  out.dpi_x = dpi_of(h.x_pels_per_meter);
  out.dpi_y = dpi_of(h.y_pels_per_meter);
  // Must be set before read_palette, which only ever clears it.
  out.gray_is_identity = true;
  if (h.bit_count == 8) {
    // Counting from info_size rather than 40 finds the palette behind longer info headers too.
    const size_t palette_at = file_header_size + info_size;
    read_palette(bytes + palette_at, pixel_offset - palette_at, u32_at(info + 32), out);
  }
  return SCANNER_ERR_OK;
}

int read_bmp_file(const std::string& path, bmp_source& out) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SCANNER_ERR_OPEN_FILE_FAILED;
  struct stat st {};
  // Only a regular file is accepted, since its st_size sizes the buffer.
  bool read_all = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (read_all) {
    try {
      out.file.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
      close(fd);
      return SCANNER_ERR_INSUFFICIENT_MEMORY;
    }
    size_t done = 0;
    // One read may return less than asked for, so it repeats until the buffer is full; an
    // interrupted read is simply tried again.
    while (read_all && done < out.file.size()) {
      const ssize_t got = read(fd, out.file.data() + done, out.file.size() - done);
      if (got > 0)
        done += static_cast<size_t>(got);
      else if (got == 0)
        out.file.resize(done);  // the file shrank meanwhile: what is there is judged below
      else if (errno != EINTR)
        read_all = false;
    }
  }
  close(fd);
  if (!read_all) return SCANNER_ERR_OPEN_FILE_FAILED;
  // out.pixels now points into out.file, so that buffer must not be resized while the pixels are
  // in use. An empty file ends here as damaged data.
  return read_bmp_bytes(out.file.data(), out.file.size(), out);
}
