// One received page: stored as BMP rows, plain rows or Group 4 TIFF, and read back by offset.
#include "scanned_img.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "group4_tiff.h"
#include "sane_handle.h"

namespace {

// Turns one page of driver rows into a stored file image during construction, then serves it by
// offset. The constructor checks the sizes and lets store_bmp or store_plain fill an
// image_storage; a BMP meant for a compressed memory transfer then goes through convert_to_group4,
// which swaps in a TIFF. A page that cannot be stored keeps no storage, and the readers test for
// that first. params_ and format_ describe the stored bytes, so they must change together with the
// storage.
constexpr uint32_t file_header_size = 14;
constexpr uint32_t info_header_size = 40;
constexpr uint32_t format_bmp = 2;
constexpr uint32_t compression_group4 = 5;

// Stores the low byte first, the order BMP headers use, whatever the host's own order. Higher bits
// of v are dropped, which put32 relies on for its lower half.
void put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

}  // namespace

scanned_img::scanned_img(SANE_Handle handle, const SANE_Parameters* params, const void* data, size_t bytes,
                         int dpi, const std::string& path, int transfer_mechanism,
                         const final_image_format* format)
    : params_(*params), dpi_(dpi), handle_(handle), path_(path) {
  if (format) {
    format_ = *format;
  } else {
    format_ = final_image_format{};
    format_.format = format_bmp;
  }
  // The size is multiplied in 64 bits, since two large ints could overflow. Surplus bytes from the
  // driver are accepted and ignored.
  const bool sane_shape = params_.bytes_per_line > 0 && params_.lines > 0 && params_.pixels_per_line > 0 &&
                          params_.depth > 0 && data &&
                          static_cast<uint64_t>(params_.bytes_per_line) * static_cast<uint64_t>(params_.lines) <= bytes;
  const auto* rows = static_cast<const unsigned char*>(data);
  const bool stored = sane_shape && (format_.format == format_bmp ? store_bmp(rows, transfer_mechanism)
                                                                   : store_plain(rows));
  if (!stored) {
    // Storing can fail after the storage was allocated. Dropping it makes bytes() answer 0 and
    // data() null instead of showing half a page.
    storage_.reset();
    header_size_ = 0;
    return;
  }
  // The conversion reports nothing back: if it fails, the page simply stays the BMP just stored.
  if (format_.format == format_bmp && format_.compression == compression_group4 &&
      transfer_mechanism == TRANSFER_MEMORY)
    convert_to_group4();
  storage_->unmap_view();
  finished_ = true;
}

scanned_img::~scanned_img() = default;

// BMP rows are padded to 4 bytes at every depth, so that a 1-bit page whose
// driver rows are not padded still makes a valid file.
uint64_t scanned_img::stored_line_length() const {
  const uint64_t bpl = static_cast<uint64_t>(params_.bytes_per_line);
  // Adding 3 before the integer division rounds up: 213 bytes become 216, while 216 stays 216.
  return format_.format == format_bmp ? (bpl + 3) / 4 * 4 : bpl;
}

int scanned_img::line_bytes() { return static_cast<int>(stored_line_length()); }

int scanned_img::bits_per_pixel() { return params_.depth * (params_.format == SANE_FRAME_RGB ? 3 : 1); }

bool scanned_img::store_bmp(const unsigned char* rows, int transfer_mechanism) {
  // A palette entry takes 4 bytes: 2 entries for 1-bit pages, 256 for 8-bit pages, none at other
  // depths.
  palette_size_ = bits_per_pixel() == 1 ? 8 : bits_per_pixel() == 8 ? 1024 : 0;
  header_size_ = file_header_size + info_header_size + palette_size_;
  const uint64_t line = stored_line_length();
  const uint64_t image_size = line * static_cast<uint64_t>(params_.lines);
  const uint64_t total = image_size + header_size_;
  if (total > UINT32_MAX) return false;  // a BMP counts its size in 32 bits

  unsigned char header[file_header_size + info_header_size + 1024] = {};
  header[0] = 'B';
  header[1] = 'M';
  put32(header + 2, static_cast<uint32_t>(total));
  put32(header + 10, header_size_);
  put32(header + 14, info_header_size);
  put32(header + 18, static_cast<uint32_t>(params_.pixels_per_line));
  put32(header + 22, static_cast<uint32_t>(params_.lines));
  put16(header + 26, 1);
  put16(header + 28, static_cast<uint32_t>(bits_per_pixel()));
  put32(header + 34, static_cast<uint32_t>(image_size));
  // BMP wants pixels per metre, and a metre has 39.37 inches; 0.5 rounds to nearest. 200 dpi gives
  // 7874.
  const uint32_t ppm = static_cast<uint32_t>(static_cast<float>(dpi_) * 39.37f + 0.5f);
  put32(header + 38, ppm);
  put32(header + 42, ppm);
  unsigned char* palette = header + file_header_size + info_header_size;
  if (palette_size_ == 8) {
    // Entry 0 stays black from the zeroed header, so a 0 bit shows black and a 1 bit white.
    put32(palette + 4, 0xFFFFFF);
  } else if (palette_size_ == 1024) {
    // The factor repeats i in the three colour bytes, giving a grey ramp: 128 becomes 0x808080.
    for (uint32_t i = 0; i < 256; ++i) put32(palette + 4 * i, i * 0x010101);
  }

  storage_ = std::make_unique<image_storage>();
  if (!storage_->allocate(path_, total, false)) return false;
  size_t length = header_size_;
  if (!storage_->write(header, &length, 0)) return false;

  const size_t bpl = static_cast<size_t>(params_.bytes_per_line);
  // A memory transfer keeps the driver's row order and red-first pixels. The other mechanisms get
  // the usual BMP layout, last row first and blue first.
  const bool top_down = transfer_mechanism == TRANSFER_MEMORY;
  const bool swap_rb = params_.format == SANE_FRAME_RGB && !top_down;
  for (int i = 0; i < params_.lines; ++i) {
    // With 100 lines of 216 bytes behind a 62-byte header, total is 21662: bottom-up, row 0 goes
    // to 21446 and row 99 to 62, right after the palette.
    const uint64_t at = top_down ? header_size_ + static_cast<uint64_t>(i) * line
                                 : total - static_cast<uint64_t>(i + 1) * line;
    const unsigned char* source = rows + static_cast<size_t>(i) * bpl;
    uint64_t room = bpl;
    unsigned char* target = storage_->view(at, &room);
    if (target && room >= bpl) {
      memcpy(target, source, bpl);
      // The bound leaves an incomplete trailing triple alone: with 8 bytes, only the pixels at 0
      // and 3 are swapped.
      if (swap_rb)
        for (size_t p = 0; p + 2 < bpl; p += 3) std::swap(target[p], target[p + 2]);
    } else {
      // A row across two views: copy it through a swapped buffer.
      std::string row(reinterpret_cast<const char*>(source), bpl);
      if (swap_rb)
        for (size_t p = 0; p + 2 < bpl; p += 3) std::swap(row[p], row[p + 2]);
      size_t n = bpl;
      if (!storage_->write(row.data(), &n, at)) return false;
    }
  }
  return true;
}

// Rows go in unpadded and without a header, so header_size_ stays 0 and offset 0 is the first
// pixel.
bool scanned_img::store_plain(const unsigned char* rows) {
  const uint64_t total = static_cast<uint64_t>(params_.bytes_per_line) * static_cast<uint64_t>(params_.lines);
  storage_ = std::make_unique<image_storage>();
  if (!storage_->allocate(path_, total, false)) return false;
  size_t length = static_cast<size_t>(total);
  return storage_->write(rows, &length, 0);
}

// Copies the BMP to a temporary file, has the driver compress that, and wraps the result as a TIFF
// in a second storage. storage_ is replaced only once everything is written, so the earlier
// returns leave the page usable.
void scanned_img::convert_to_group4() {
  const std::string tmp_path = path_ + ".tmp";
  image_storage source;
  if (!source.allocate(tmp_path, storage_->size(), true)) return;
  // A view may cover less than the rest of the page, so the copy goes piece by piece; the minimum
  // keeps a larger view from running past the end.
  for (uint64_t offset = 0; offset < storage_->size();) {
    uint64_t available = storage_->size() - offset;
    const unsigned char* from = storage_->view(offset, &available);
    if (!from) return;
    size_t n = static_cast<size_t>(std::min(available, storage_->size() - offset));
    if (!source.write(from, &n, offset)) return;
    offset += n;
  }
  source.unmap_view();

  // The record only points at this name, so the string must outlive the conversion call.
  const std::string source_file = source.file_name();
  image_format_conversion record{};
  record.src.format = format_bmp;
  // With this flag set, src_data and src_length carry the file's name and the name's length, not
  // image bytes.
  record.src_is_file = 1;
  record.src_data = source_file.c_str();
  record.src_length = static_cast<uint32_t>(source_file.size());
  record.dst.format = format_bmp;
  record.dst.compression = compression_group4;
  // Straight to the driver: pages are made inside the driver's image event,
  // whose thread holds driver locks that the manager's lock must not follow.
  // The device cannot close meanwhile (its close waits for the event).
  kx_scanner* driver = to_driver_handle(handle_);
  if (!driver || kx_scanner_control(driver, IO_CTRL_CODE_CONVERT_IMAGE_FORMAT, &record, nullptr) != 0) return;

  // The driver hands over the bare strip; the page is the whole TIFF file.
  const group4_tiff tiff(static_cast<uint32_t>(params_.pixels_per_line), static_cast<uint32_t>(params_.lines),
                         static_cast<uint32_t>(dpi_ > 0 ? dpi_ : 0), record.dst_length);
  auto converted = std::make_unique<image_storage>();
  const auto put = [&](const void* bytes, size_t length, uint64_t at) {
    size_t n = length;
    return converted->write(bytes, &n, at);
  };
  const uint8_t pad = 0;
  // The chain stops at the first failed write. The directory follows the strip, after one zero
  // byte when its offset does not meet the strip's end; TIFF wants directories on even offsets.
  const bool filled = converted->allocate(path_, tiff.total, false) != nullptr &&
                      put(tiff.header.data(), tiff.header.size(), 0) &&
                      put(record.dst_data, record.dst_length, group4_tiff::strip_offset) &&
                      (tiff.directory_offset == group4_tiff::strip_offset + record.dst_length ||
                       put(&pad, 1, group4_tiff::strip_offset + record.dst_length)) &&
                      put(tiff.directory.data(), tiff.directory.size(), tiff.directory_offset);
  // The driver's buffer is given back before filled is tested, so a failed write does not leak it.
  unsigned free_length = record.dst_length;
  kx_scanner_control(driver, IO_CTRL_CODE_FREE_BUFFER, record.dst_data, &free_length);
  if (!filled) return;  // the BMP stays as it was
  storage_ = std::move(converted);
  params_.format = SANE_FRAME_GRAY;
  params_.depth = 1;
  // Group 4 pages have 1 bit per pixel, rounded up to whole bytes: 1700 pixels give 213.
  params_.bytes_per_line = (params_.pixels_per_line + 7) / 8;
  // No longer a BMP: stored_line_length stops padding and pixel_offset answers 0.
  format_.format = 0;
}

const unsigned char* scanned_img::data(uint64_t offset, int* length) {
  if (!storage_ || !length) return nullptr;
  // length carries the wanted size in and the reachable size out, capped to fit an int. It keeps
  // its value when no view is given.
  uint64_t wanted = *length > 0 ? static_cast<uint64_t>(*length) : 0;
  const unsigned char* at = storage_->view(offset, &wanted);
  if (at) *length = static_cast<int>(std::min<uint64_t>(wanted, INT32_MAX));
  return at;
}

int scanned_img::read(char* buffer, uint64_t* length, uint64_t offset) {
  if (!storage_) return SCANNER_ERR_NO_DATA;
  return storage_->read(buffer, length, offset);
}

const char* scanned_img::file() {
  // Pages without storage and pages held in memory both give an empty name, never null.
  return storage_ && !storage_->in_memory() ? storage_->file_name().c_str() : "";
}

void scanned_img::keep_file(bool keep) {
  if (storage_) storage_->set_delete_on_release(!keep);
}

uint64_t scanned_img::pixel_offset() {
  // Gives 62 for 1-bit, 1078 for 8-bit and 54 for 24-bit BMP pages.
  return format_.format == format_bmp ? palette_size_ + file_header_size + info_header_size : 0;
}
