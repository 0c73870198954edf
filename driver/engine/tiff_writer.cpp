// Single-strip TIFF pages through libtiff, into a file or into memory.
#include "engine/tiff_writer.h"

#include "../kx_scanner.h"
#include "platform/scanner_log.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A growable byte buffer behind libtiff's client interface, so that no file
// is needed for a conversion into memory.
struct memory_stream {
  // Borrowed, not owned: the vector must outlive the stream and the TIFF handle opened on it.
  std::vector<uint8_t>* bytes;
  uint64_t pos = 0;
};

// Hands out no more than is left after pos. With 10 bytes held and pos at 8, a request for 4
// copies 2 and moves pos to 10; the next request gets 0, which is also the answer when a seek has
// gone past the end.
tmsize_t stream_read(thandle_t handle, void* buffer, tmsize_t count) {
  auto* s = static_cast<memory_stream*>(handle);
  if (count < 0 || s->pos >= s->bytes->size()) return 0;
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), s->bytes->size() - s->pos);
  memcpy(buffer, s->bytes->data() + s->pos, n);
  s->pos += n;
  return static_cast<tmsize_t>(n);
}

// Overwrites what lies under pos and grows the vector only for the part beyond its end: with 8
// bytes held and pos at 4, writing 10 gives end = 14, so the vector grows to 14 and its last 10
// bytes are the new ones.
tmsize_t stream_write(thandle_t handle, void* buffer, tmsize_t count) {
  auto* s = static_cast<memory_stream*>(handle);
  if (count < 0) return -1;
  const uint64_t end = s->pos + static_cast<uint64_t>(count);
  // libtiff calls this from C code, so running out of memory is reported as -1, a failed write,
  // and not thrown through its frames.
  try {
    if (end > s->bytes->size()) s->bytes->resize(end);  // a gap left by a seek reads as zeros
  } catch (const std::bad_alloc&) {
    return -1;
  }
  memcpy(s->bytes->data() + s->pos, buffer, static_cast<size_t>(count));
  s->pos = end;
  return count;
}

// Only moves pos, with no check against the size. A position past the end is allowed: stream_read
// then returns 0, and stream_write fills the gap.
toff_t stream_seek(thandle_t handle, toff_t offset, int whence) {
  auto* s = static_cast<memory_stream*>(handle);
  // Offsets are unsigned; a backwards SEEK_CUR arrives as its two's complement.
  if (whence == SEEK_CUR)
    s->pos += offset;
  else if (whence == SEEK_END)
    s->pos = s->bytes->size() + offset;
  else
    s->pos = offset;
  return s->pos;
}

// Nothing to release, as the bytes belong to the caller and have to remain after TIFFClose.
int stream_close(thandle_t) { return 0; }
toff_t stream_size(thandle_t handle) { return static_cast<memory_stream*>(handle)->bytes->size(); }
// Returning 0 says that the stream cannot be mapped, so libtiff goes through stream_read instead.
int stream_map(thandle_t, void**, toff_t*) { return 0; }
void stream_unmap(thandle_t, void*, toff_t) {}

using tiff_handle = std::unique_ptr<TIFF, void (*)(TIFF*)>;

// The handle keeps the address of stream. Callers declare the stream before the handle, so that
// the handle is closed first on every return.
tiff_handle open_stream(memory_stream& stream, const char* mode) {
  return tiff_handle(TIFFClientOpen("memory", mode, &stream, stream_read, stream_write,
                                    stream_seek, stream_close, stream_size, stream_map,
                                    stream_unmap),
                     TIFFClose);
}

}  // namespace

// Shared by both targets: sets the tags, feeds the rows from top to bottom and writes the
// directory. The handle stays open; closing it is left to the caller.
int tiff_writer::write(void* handle, const row_source& rows) const {
  TIFF* t = static_cast<TIFF*>(handle);
  const bool g4 = compression_ == ccitt_group4;
  const char* failed = nullptr;
  // Keeps the name of the first item that failed. Later tags are still tried, but no row is asked
  // for and the log names the first cause.
  auto set = [&](const char* item, bool ok) {
    if (!ok && !failed) failed = item;
  };
  set("width", TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width_)));
  set("length", TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height_)));
  set("bits per sample", TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, g4 ? 1 : 8));
  set("samples per pixel", TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, g4 ? 1 : channels_));
  set("rows per strip", TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height_)));
  set("compression", TIFFSetField(t, TIFFTAG_COMPRESSION, g4 ? COMPRESSION_CCITTFAX4
                                                             : COMPRESSION_NONE));
  // Gray pages are white-is-zero (the converter inverts them); colour is plain RGB.
  set("photometric", TIFFSetField(t, TIFFTAG_PHOTOMETRIC, channels_ == 3 && !g4
                                                              ? PHOTOMETRIC_RGB
                                                              : PHOTOMETRIC_MINISWHITE));
  set("photometric", TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB));
  set("planar config", TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG));
  set("res x", TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<double>(dpi_)));
  set("res y", TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<double>(dpi_)));
  set("res unit", TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH));
  // Rows per strip equals the height, so all of these rows land in strip 0, the one
  // read_converted_file takes back out.
  for (int y = 0; !failed && y < height_; ++y) {
    const uint8_t* row = rows(y);
    set("write scanline",
        row && TIFFWriteScanline(t, const_cast<uint8_t*>(row), static_cast<uint32_t>(y), 0) == 1);
  }
  // The tags set above reach the output only here; without the directory the strip data could not
  // be found by a reader.
  if (!failed && !TIFFWriteDirectory(t)) failed = "directory";
  if (failed) {
    log_printf(LOG_LEVEL_WARNING, "TIFF writing: Error %s\n", failed);
    return SCANNER_ERR_WRITE_FILE_FAILED;
  }
  return SCANNER_ERR_OK;
}

int tiff_writer::write_file(const char* path, const row_source& rows) const {
  tiff_handle tif(TIFFOpen(path, "w"), TIFFClose);
  if (!tif) return SCANNER_ERR_CREATE_FILE_FAILED;
  return write(tif.get(), rows);
}

int tiff_writer::write_memory(std::vector<uint8_t>& out, const row_source& rows) const {
  out.clear();
  memory_stream stream{&out};
  tiff_handle tif = open_stream(stream, "w");
  if (!tif) return SCANNER_ERR_WRITE_FILE_FAILED;
  const int ret = write(tif.get(), rows);
  // Closing can still write through the stream, so it has to come before out is cleared or handed
  // back. Otherwise late bytes could end up in a vector that was just emptied for a failure.
  tif.reset();
  if (ret != SCANNER_ERR_OK) out.clear();
  return ret;
}

// tiff is not const only because memory_stream can also write; opened with "r", the image is just
// read.
int read_converted_file(std::vector<uint8_t>& tiff, std::vector<uint8_t>& strip) {
  strip.clear();
  memory_stream stream{&tiff};
  tiff_handle tif = open_stream(stream, "r");
  if (!tif) return SCANNER_ERR_DATA_DAMAGED;
  uint64_t* counts = nullptr;
  // counts points at an array that libtiff owns, valid while tif is open and not to be freed here.
  // A first strip said to be larger than the whole image counts as damage, and this is settled
  // before the value sizes an allocation.
  if (TIFFNumberOfStrips(tif.get()) < 1 ||
      !TIFFGetField(tif.get(), TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts || counts[0] == 0 ||
      counts[0] > tiff.size())
    return SCANNER_ERR_DATA_DAMAGED;
  try {
    strip.resize(counts[0]);
  } catch (const std::bad_alloc&) {
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  }
  // The raw read skips decoding, so the strip receives the compressed bytes just as they are
  // stored.
  const tmsize_t got = TIFFReadRawStrip(tif.get(), 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  if (got < 0 || static_cast<uint64_t>(got) != strip.size()) {
    strip.clear();
    return SCANNER_ERR_DATA_DAMAGED;
  }
  return SCANNER_ERR_OK;
}
