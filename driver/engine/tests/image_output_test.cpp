// Final pages and the format conversion, judged by outside programs:
// ImageMagick (identify, convert) for sizes, densities and pixels, tiffinfo
// for TIFF tags, file for BMP bit counts.
#include "test_scanner.h"

#include "engine/image_format_records.h"
#include "engine/tests/stage_free_processor.h"

#include <opencv2/imgcodecs.hpp>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>

namespace engine_test {
namespace {

// Checks converted and encoded pages by having independent command-line programs read them back.
// Helpers build BMP files byte by byte, fill in a conversion request, run it from file to file or
// from bytes to memory, and parse what ImageMagick and tiffinfo print. The conversion tests
// compare pixels, tags and density with the values the bitmap was built from, then go through the
// scanner's io-control for threshold and error handling. The page tests put images into a
// processor, run its last stage and inspect the pages, their encodings and the dump files. Scratch
// files go under the folder named here.
std::string test_root() {
  const char* root = getenv("KX_TEST_ROOT");
  return root ? root : "/tmp";
}

// Returns just the standard output, which may be binary. A command that fails shows up as empty or
// partial text, because the exit status is not passed on; commands redirect stderr themselves.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes the file before the function returns, so a program started next sees
// all the bytes.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

// "r g b" of the pixel at (x, y) as ImageMagick sees it.
std::string pixel(const std::string& file, int x, int y) {
  // The doubled percent signs survive snprintf as single ones for ImageMagick. Its channel values
  // run from 0 to 1, so they are scaled to 255 and rounded.
  char format[256];
  snprintf(format, sizeof(format),
           "%%[fx:int(255*p{%d,%d}.r+0.5)] %%[fx:int(255*p{%d,%d}.g+0.5)] "
           "%%[fx:int(255*p{%d,%d}.b+0.5)]",
           x, y, x, y, x, y);
  return run("convert '" + file + "' -format '" + format + "' info: 2>/dev/null");
}

// The start values lie far outside the range of a channel, so output that cannot be parsed fails
// the comparison instead of passing as black.
bool near(const std::string& rgb, int r, int g, int b, int tolerance) {
  int pr = -999, pg = -999, pb = -999;
  sscanf(rgb.c_str(), "%d %d %d", &pr, &pg, &pb);
  return abs(pr - r) <= tolerance && abs(pg - g) <= tolerance && abs(pb - b) <= tolerance;
}

// The rows of a 1-bit image as ImageMagick decodes it (PBM: 1 is black).
std::vector<std::vector<uint8_t>> pbm_rows(const std::string& file, int* width = nullptr) {
  std::istringstream in(run("convert '" + file + "' pbm:- 2>/dev/null"));
  std::string magic;
  int w = 0, h = 0;
  in >> magic >> w >> h;
  // Steps over the one whitespace byte between header and pixels; pixel bytes that look like
  // whitespace must stay.
  in.get();
  if (width) *width = w;
  std::vector<std::vector<uint8_t>> rows;
  // When the image could not be decoded there is no P4 header; callers notice it by the number of
  // rows.
  if (magic != "P4") return rows;
  for (int y = 0; y < h; ++y) {
    std::vector<uint8_t> row(static_cast<size_t>((w + 7) / 8));
    in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()));
    rows.push_back(row);
  }
  return rows;
}

// A BMP file image written here, independently of the driver's reader:
// rows stored bottom first, 1-bit pixels with a black-then-white palette.
// value(x, y) gives a gray level (1 and 8 bits) or 0xRRGGBB (24 bits) for
// the displayed row y.
std::vector<uint8_t> make_bmp(int width, int height, int bits, int dpi,
                              const std::function<uint32_t(int, int)>& value) {
  // Rows are padded to whole 32-bit words: 1001 pixels of 8 bits are 8008 bits, which gives 251
  // words or 1004 bytes.
  const uint32_t stride = (static_cast<uint32_t>(width) * bits + 31) / 32 * 4;
  // Four bytes per palette entry: 8 bytes for 1 bit, 1024 for 8 bits, none for 24 bits.
  const uint32_t palette = bits == 24 ? 0 : (1u << bits) * 4;
  // The file header takes 14 bytes and the info header 40; the palette follows, then the pixels.
  const uint32_t offset = 54 + palette;
  const uint32_t size = offset + stride * static_cast<uint32_t>(height);
  std::vector<uint8_t> b(size, 0);
  // BMP fields are little-endian and partly unaligned, so they are written byte by byte.
  auto u16 = [&](size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto u32 = [&](size_t at, uint32_t v) {
    u16(at, v & 0xFFFF);
    u16(at + 2, v >> 16);
  };
  b[0] = 'B';
  b[1] = 'M';
  u32(2, size);
  u32(10, offset);
  u32(14, 40);
  u32(18, static_cast<uint32_t>(width));
  // A positive height marks the rows as stored bottom first. The compression field at 30 keeps its
  // zero, meaning uncompressed.
  u32(22, static_cast<uint32_t>(height));
  u16(26, 1);
  u16(28, static_cast<uint32_t>(bits));
  u32(34, stride * static_cast<uint32_t>(height));
  // BMP stores pixels per metre: 300 dpi becomes 11811 and 200 dpi becomes 7874.
  const uint32_t ppm = static_cast<uint32_t>(dpi * 39.37 + 0.5);
  u32(38, ppm);
  u32(42, ppm);
  for (uint32_t i = 0; i < palette / 4; ++i) {
    // One-bit palettes get the levels 0 and 255; 8-bit palettes are the plain ramp in which index
    // equals gray.
    const uint8_t level = static_cast<uint8_t>(bits == 1 ? i * 255 : i);
    b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = level;
  }
  for (int y = 0; y < height; ++y) {
    // Displayed row 0 goes to the last stored row, so callers of value() can think from the top
    // down.
    uint8_t* row = &b[offset + stride * static_cast<uint32_t>(height - 1 - y)];
    for (int x = 0; x < width; ++x) {
      const uint32_t v = value(x, y);
      if (bits == 1) {
        // The leftmost pixel is the highest bit, and a set bit selects the white palette entry.
        if (v >= 128) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      } else if (bits == 8) {
        row[x] = static_cast<uint8_t>(v);
      } else {
        // The low byte of 0xRRGGBB is blue, which BMP stores first.
        row[3 * x] = static_cast<uint8_t>(v);
        row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
      }
    }
  }
  return b;
}

// Builds a request with source format 2, which goes with the bitmaps of make_bmp. Quality and
// threshold are copied into byte areas of the record, and everything else starts as zero: both
// ends are memory and both pointers null until a helper fills them in.
image_format_conversion request_for(uint32_t format, uint32_t compression, int quality,
                                    int threshold) {
  image_format_conversion r{};
  r.src.format = 2;
  r.dst.format = format;
  r.dst.compression = compression;
  memcpy(r.dst.format_detail, &quality, sizeof(quality));
  memcpy(r.dst.compression_detail, &threshold, sizeof(threshold));
  return r;
}

// Copied out with memcpy because the detail area is raw bytes without guaranteed alignment.
int first_threshold(const image_format_conversion& r) {
  int32_t v;
  memcpy(&v, r.dst.compression_detail, sizeof(v));
  return v;
}

// The request is taken by value, so one request can serve several conversions.
int convert_file_to_file(image_format_conversion r, const std::string& src, const std::string& dst) {
  r.src_is_file = 1;
  r.src_data = src.c_str();
  // For a file source the data pointer holds the path, and the length is that of the path, not of
  // the image.
  r.src_length = static_cast<uint32_t>(src.size());
  r.dst_is_file = 1;
  r.dst_data = const_cast<char*>(dst.c_str());
  return convert_image_format(&r);
}

// Expects a request whose target is still memory with a null pointer, as request_for leaves it.
// The converter then allocates the result and the caller owns it.
int convert_bytes_to_memory(image_format_conversion r, const std::vector<uint8_t>& src,
                            std::vector<uint8_t>& out) {
  r.src_is_file = 0;
  r.src_data = reinterpret_cast<const char*>(src.data());
  r.src_length = static_cast<uint32_t>(src.size());
  const int ret = convert_image_format(&r);
  out.clear();
  // The bytes are copied before the buffer is freed. After a failure the pointer is null, out
  // stays empty and free does nothing.
  if (r.dst_data) out.assign(r.dst_data, r.dst_data + r.dst_length);
  free(r.dst_data);
  return ret;
}

// The bytes of the first strip of a TIFF file, located by tiffinfo.
std::vector<uint8_t> strip_of(const std::string& tiff) {
  // With -s tiffinfo lists each strip as "index: [offset, length]"; the first one is cut out of
  // the file by those two numbers.
  const std::string info = run("tiffinfo -s '" + tiff + "' 2>/dev/null");
  const size_t at = info.find("0: [");
  unsigned long offset = 0, count = 0;
  if (at == std::string::npos || sscanf(info.c_str() + at, "0: [%lu, %lu]", &offset, &count) != 2)
    return {};
  const std::vector<uint8_t> bytes = read_file(tiff);
  // A strip that would reach past the end of the file gives an empty result instead of an invalid
  // range.
  if (offset + count > bytes.size()) return {};
  return std::vector<uint8_t>(bytes.begin() + static_cast<long>(offset),
                              bytes.begin() + static_cast<long>(offset + count));
}

// Includes "." and ".." as readdir reports them; a folder that cannot be opened gives an empty
// set.
std::set<std::string> listing(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) names.insert(entry->d_name);
    closedir(dir);
  }
  return names;
}

// Red and green on top, blue and white below: four different colours, so a flipped, mirrored or
// channel-swapped page is noticed.
uint32_t colour_quadrants(int x, int y, int w, int h) {
  if (y < h / 2) return x < w / 2 ? 0xFF0000 : 0x00FF00;
  return x < w / 2 ? 0x0000FF : 0xFFFFFF;
}

// Each successful conversion: a file target judged by the outside programs,
// and the same conversion from bytes into memory handing out what the file
// carries (the whole JPEG, the strip of a TIFF).
TEST(FormatConversion, OutputsOpenInOutsideToolsWithTheirTagsPixelsAndDensity) {
  const int w = 64, h = 40;
  // The largest level is 63 * 2 + 39 * 2 = 204, so the ramp never wraps within 8 bits.
  auto gray = [](int x, int y) { return static_cast<uint32_t>(x * 2 + y * 2); };
  auto colour = [&](int x, int y) { return colour_quadrants(x, y, w, h); };
  auto bits = [](int x, int y) { return static_cast<uint32_t>((x / 4 + y / 4) % 2 ? 255 : 0); };
  struct row {
    const char* name;
    int bits;
    std::function<uint32_t(int, int)> value;
    uint32_t format, compression;
    std::vector<std::string> tags;  // lines tiffinfo must show; none for JPEG
  } rows[] = {
      {"rgb.tif", 24, colour, 0, 0,
       {"Bits/Sample: 8", "Samples/Pixel: 3", "Photometric Interpretation: RGB color",
        "Resolution: 300, 300 pixels/inch", "Compression Scheme: None"}},
      {"gray.tif", 8, gray, 0, 0,
       {"Bits/Sample: 8", "Samples/Pixel: 1", "min-is-white", "Compression Scheme: None"}},
      {"bits.tif", 1, bits, 0, 0, {"Bits/Sample: 8", "min-is-white"}},
      {"g4.tif", 8, gray, 0, 5,
       {"Bits/Sample: 1", "Compression Scheme: CCITT Group 4", "min-is-white",
        "Resolution: 300, 300 pixels/inch"}},
      {"g4-colour.tif", 24, colour, 0, 5, {"Bits/Sample: 1", "CCITT Group 4"}},
      {"page.jpg", 24, colour, 4, 0, {}},
      {"gray.jpg", 8, gray, 4, 0, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string src = test_root() + "/" + r.name + ".bmp";
    const std::string dst = test_root() + "/" + r.name;
    const std::vector<uint8_t> bmp = make_bmp(w, h, r.bits, 300, r.value);
    write_file(src, bmp);
    const image_format_conversion req = request_for(r.format, r.compression, 95, 128);
    ASSERT_EQ(convert_file_to_file(req, src, dst), 0);

    EXPECT_EQ(run("identify -format '%w %h' '" + dst + "' 2>/dev/null"),
              std::to_string(w) + " " + std::to_string(h));
    // Standard error is merged in, so a failed tag check also prints tiffinfo's complaints.
    const std::string info = run("tiffinfo '" + dst + "' 2>&1");
    for (const std::string& tag : r.tags) EXPECT_NE(info.find(tag), std::string::npos) << tag << info;

    // Displayed pixels, top row first: the converter turns the bottom-up rows.
    for (const cv::Point p : {cv::Point(2, 2), cv::Point(w - 3, 3), cv::Point(3, h - 3),
                              cv::Point(w - 2, h - 2)}) {
      const uint32_t v = r.value(p.x, p.y);
      const std::string seen = pixel(dst, p.x, p.y);
      if (r.compression == 5) {
        int level = static_cast<int>(v);
        if (r.bits == 24) {  // weighed as stored (blue first), as the conversion does
          // For the quadrants this gives red 29, blue 76, green 150 and white 255, so at threshold
          // 128 the left half turns black except where the page is wholly dark or light by itself:
          // red and blue go black, green and white go white.
          level = static_cast<int>(0.299 * (v & 0xFF) + 0.587 * ((v >> 8) & 0xFF) +
                                   0.114 * (v >> 16) + 0.5);
        }
        const int expect = level < 128 ? 0 : 255;
        EXPECT_TRUE(near(seen, expect, expect, expect, 0)) << p << " " << seen;
      } else if (r.bits == 24) {
        // JPEG is lossy and gets some room; an uncompressed TIFF has to match exactly.
        const int tolerance = r.format == 4 ? 24 : 0;
        EXPECT_TRUE(near(seen, v >> 16, (v >> 8) & 0xFF, v & 0xFF, tolerance)) << p << " " << seen;
      } else {
        const int level = r.bits == 1 ? (v >= 128 ? 255 : 0) : static_cast<int>(v);
        EXPECT_TRUE(near(seen, level, level, level, r.format == 4 ? 6 : 0)) << p << " " << seen;
      }
    }

    std::vector<uint8_t> memory;
    ASSERT_EQ(convert_bytes_to_memory(req, bmp, memory), 0);
    if (r.format == 4) {
      // The 11811 pixels per metre of the bitmap have to come back as 300 per inch in the JPEG
      // header.
      EXPECT_EQ(run("identify -format '%x %y %U' '" + dst + "'"), "300 300 PixelsPerInch");
      EXPECT_EQ(memory, read_file(dst));
    } else {
      EXPECT_EQ(memory, strip_of(dst));
    }
  }
}

// The Group 4 rows decode to the thresholded page bit for bit; a page 1001
// pixels wide packs 126 bytes per row.
TEST(FormatConversion, GroupFourDecodesToTheThresholdedPage) {
  // 1001 pixels are 125 full bytes and one more bit, so the last byte carries a single pixel and
  // seven padding bits.
  const int w = 1001, h = 37;
  auto gray = [](int x, int y) { return static_cast<uint32_t>((x * 7 + y * 31) % 256); };
  const std::string src = test_root() + "/wide.bmp";
  const std::string dst = test_root() + "/wide.tif";
  write_file(src, make_bmp(w, h, 8, 200, gray));
  ASSERT_EQ(convert_file_to_file(request_for(0, 5, 0, 100), src, dst), 0);
  int width = 0;
  const auto rows = pbm_rows(dst, &width);
  ASSERT_EQ(width, w);
  ASSERT_EQ(rows.size(), static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    ASSERT_EQ(rows[y].size(), 126u);
    // Starts as all white; black pixels set bits, and the padding after the last pixel is expected
    // to remain 0. A gray of exactly 100 counts as white.
    std::vector<uint8_t> expect(126, 0);
    for (int x = 0; x < w; ++x)
      if (gray(x, y) < 100) expect[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    ASSERT_EQ(rows[y], expect) << "row " << y;
  }
  EXPECT_NE(run("tiffinfo '" + dst + "'").find("Resolution: 200, 200 pixels/inch"),
            std::string::npos);
}

// An 8-bit bitmap is read through its palette: entries that are not the
// plain gray ramp (reordered grays, a colour entry) give their gray levels.
TEST(FormatConversion, EightBitIndicesGoThroughThePalette) {
  const int w = 32, h = 8;
  // The pixels are indices 0 to 3 in vertical bands of eight pixels; the palette entries they
  // point to are replaced below.
  std::vector<uint8_t> bmp =
      make_bmp(w, h, 8, 300, [](int x, int) { return static_cast<uint32_t>(x / 8); });
  // Entries 0..3 (blue, green, red): white, gray 200, pure red, gray 40.
  const uint8_t entries[4][3] = {{255, 255, 255}, {200, 200, 200}, {0, 0, 255}, {40, 40, 40}};
  // Copies blue, green and red, leaving the fourth, reserved byte of each palette entry alone.
  for (int i = 0; i < 4; ++i) memcpy(&bmp[54 + 4 * i], entries[i], 3);
  // Pure red becomes 0.299 * 255 = 76. Reading the indices as gray levels would give 0 to 3
  // instead.
  const int levels[4] = {255, 200, 76, 40};  // red weighs 0.299
  const std::string src = test_root() + "/palette.bmp";
  write_file(src, bmp);
  struct row {
    const char* name;
    uint32_t format, compression;
    int tolerance;
    bool group4;
  } rows[] = {
      {"palette.tif", 0, 0, 0, false},
      {"palette.jpg", 4, 0, 6, false},
      {"palette-g4.tif", 0, 5, 0, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string dst = test_root() + "/" + r.name;
    ASSERT_EQ(convert_file_to_file(request_for(r.format, r.compression, 95, 128), src, dst), 0);
    for (int band = 0; band < 4; ++band) {
      // Against threshold 128 the bands come out white, white, black, black.
      const int expect = r.group4 ? (levels[band] < 128 ? 0 : 255) : levels[band];
      // Samples the middle of each band, x = 4, 12, 20 and 28, away from the edges that JPEG
      // blurs.
      const std::string seen = pixel(dst, band * 8 + 4, h / 2);
      EXPECT_TRUE(near(seen, expect, expect, expect, r.tolerance)) << band << ": " << seen;
    }
  }
}

// Target formats other than TIFF and JPEG give Group 4 data with the rows in
// stored order (the memory transfer stores them top first).
TEST(FormatConversion, RawGroupFourKeepsTheStoredRowOrder) {
  const int w = 40, h = 16;
  // Only the four topmost displayed rows are black, which makes the row order visible in the
  // result.
  auto top_dark = [](int, int y) { return y < 4 ? 0u : 255u; };
  const std::vector<uint8_t> bmp = make_bmp(w, h, 8, 300, top_dark);
  const std::string src = test_root() + "/raw.bmp";
  const std::string dst = test_root() + "/raw.tif";
  write_file(src, bmp);
  ASSERT_EQ(convert_file_to_file(request_for(2, 5, 0, 128), src, dst), 0);
  const auto rows = pbm_rows(dst);
  ASSERT_EQ(rows.size(), static_cast<size_t>(h));
  EXPECT_EQ(rows[0][0], 0x00);       // the first stored row is the displayed bottom
  EXPECT_EQ(rows[h - 1][0], 0xFF);   // and the displayed top comes last
  std::vector<uint8_t> memory;
  ASSERT_EQ(convert_bytes_to_memory(request_for(2, 5, 0, 128), bmp, memory), 0);
  EXPECT_EQ(memory, strip_of(dst));
  // Without this, two empty results would also count as equal.
  ASSERT_FALSE(memory.empty());
}

// Gives each test a scanner of its own, so that conversions can be sent through device_io_control.
class ConversionControl : public engine_fixture {
 protected:
  test_scanner s;
};

// Through the io-control: the scanner's black-and-white threshold (128 by
// default) replaces the caller's for the call only.
TEST_F(ConversionControl, RunsWithTheScannersThreshold) {
  const std::vector<uint8_t> bmp = make_bmp(16, 2, 8, 300, [](int, int) { return 100u; });
  // The caller's threshold is 0, which would turn gray 100 white; the scanner's 128 has to win.
  image_format_conversion r = request_for(2, 5, 0, 0);
  r.src_data = reinterpret_cast<const char*>(bmp.data());
  r.src_length = static_cast<uint32_t>(bmp.size());
  ASSERT_EQ(s.device_io_control(IO_CTRL_CODE_CONVERT_IMAGE_FORMAT, &r, nullptr), 0);
  // The record must show the caller's own threshold again after the call.
  EXPECT_EQ(first_threshold(r), 0);
  // Copied first, because the next call gives the buffer back to the scanner.
  std::vector<uint8_t> dark(r.dst_data, r.dst_data + r.dst_length);
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_FREE_BUFFER, r.dst_data, nullptr), 0);

  std::vector<uint8_t> at_zero;
  // Calling the converter directly leaves the caller's 0 in force and supplies the result to
  // differ from.
  ASSERT_EQ(convert_bytes_to_memory(request_for(2, 5, 0, 0), bmp, at_zero), 0);
  EXPECT_NE(dark, at_zero);  // gray 100 is black at 128, white at 0
}

// Unusable requests answer a clear status, hand nothing out and leave no file
// in the temporary folder.
TEST_F(ConversionControl, BadRequestsAnswerAStatusAndHandNothingOut) {
  // Eight 24-bit pixels fill 24 bytes per row, so the whole file is 54 + 4 * 24 = 150 bytes.
  const std::vector<uint8_t> good = make_bmp(8, 4, 24, 300, [](int, int) { return 0x123456u; });
  // Returns a copy of the valid bitmap with one little-endian field overwritten; bytes is the
  // width of that field.
  auto patched = [&](size_t at, uint32_t v, size_t bytes = 4) {
    std::vector<uint8_t> b = good;
    for (size_t i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  // Must outlive the table below, which keeps a bare pointer to its characters.
  const std::string missing = test_root() + "/no-such.bmp";
  // The patched offsets are 10 for the pixel offset, 14 for the info header size, 18 and 22 for
  // width and height, 28 for bits per pixel, 30 for compression and 38 for density. The width
  // 0x40000000 is chosen to overflow: times 24 bits it wraps to 0 in 32-bit arithmetic, and such a
  // row would seem to fit.
  struct row {
    const char* name;
    std::vector<uint8_t> bmp;
    uint32_t src_format, src_compression, dst_format, dst_compression;
    const char* dst_file;  // null: into memory
    const char* src_file;  // null: from bmp
    int answer;
  } rows[] = {
      {"54 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 54), 2, 0, 0, 5, nullptr,
       nullptr, SCANNER_ERR_DATA_DAMAGED},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 10), 2, 0, 4, 0, nullptr,
       nullptr, SCANNER_ERR_DATA_DAMAGED},
      {"offset past the end", patched(10, 5000), 2, 0, 0, 0, nullptr, nullptr,
       SCANNER_ERR_DATA_DAMAGED},
      {"height beyond the rows", patched(22, 400), 2, 0, 0, 0, nullptr, nullptr,
       SCANNER_ERR_DATA_DAMAGED},
      {"width beyond the rows", patched(18, 0x40000000), 2, 0, 4, 0, nullptr, nullptr,
       SCANNER_ERR_DATA_DAMAGED},
      {"zero width", patched(18, 0), 2, 0, 0, 0, nullptr, nullptr, SCANNER_ERR_DATA_DAMAGED},
      {"not a bitmap", patched(0, 'X', 1), 2, 0, 0, 0, nullptr, nullptr,
       SCANNER_ERR_DATA_DAMAGED},
      {"small info header", patched(14, 12), 2, 0, 0, 0, nullptr, nullptr,
       SCANNER_ERR_DATA_DAMAGED},
      {"negative density", patched(38, 0xFFFFF000), 2, 0, 0, 0, nullptr, nullptr,
       SCANNER_ERR_DATA_DAMAGED},
      {"32 bits", patched(28, 32, 2), 2, 0, 0, 0, nullptr, nullptr,
       SCANNER_ERR_DEVICE_NOT_SUPPORT},
      {"run-length", patched(30, 1), 2, 0, 0, 0, nullptr, nullptr, SCANNER_ERR_DEVICE_NOT_SUPPORT},
      {"compressed source", good, 13, 1, 0, 0, nullptr, nullptr, SCANNER_ERR_DEVICE_NOT_SUPPORT},
      {"PNG target", good, 2, 0, 7, 0, nullptr, nullptr, SCANNER_ERR_DEVICE_NOT_SUPPORT},
      {"unknown compression", good, 2, 0, 7, 3, nullptr, nullptr, SCANNER_ERR_DEVICE_NOT_SUPPORT},
      {"missing source", {}, 2, 0, 0, 0, nullptr, missing.c_str(), SCANNER_ERR_OPEN_FILE_FAILED},
      {"target folder missing", good, 2, 0, 4, 0, "/no/such/folder/x.jpg", nullptr,
       SCANNER_ERR_CREATE_FILE_FAILED},
  };
  const std::string temp = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
  // Taken before the first request, to be compared once all the conversions are done.
  const std::set<std::string> before = listing(temp);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    image_format_conversion req = request_for(r.dst_format, r.dst_compression, 80, 0);
    req.src.format = r.src_format;
    req.src.compression = r.src_compression;
    req.src_is_file = r.src_file != nullptr;
    req.src_data = r.src_file ? r.src_file : reinterpret_cast<const char*>(r.bmp.data());
    req.src_length = static_cast<uint32_t>(r.bmp.size());
    req.dst_is_file = r.dst_file != nullptr;
    req.dst_data = const_cast<char*>(r.dst_file);
    // A leftover length, so that the check below proves a failed call clears it.
    req.dst_length = 77;
    EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_CONVERT_IMAGE_FORMAT, &req, nullptr), r.answer);
    // Copies: the packed record's fields are not aligned for a reference.
    const uint32_t length = req.dst_length;
    const char* handed = req.dst_data;
    EXPECT_EQ(length, 0u);
    // With a file target the pointer is the caller's own path, so null is expected just for memory
    // targets.
    if (!r.dst_file) {
      EXPECT_EQ(handed, nullptr);
    }
  }
  // No source pointer and no length: refused as a bad parameter, before any bitmap is looked at.
  image_format_conversion none = request_for(0, 0, 80, 0);
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_CONVERT_IMAGE_FORMAT, &none, nullptr),
            SCANNER_ERR_INVALID_PARAMETER);

  // Every cut of a valid image is refused or converted, never read past.
  for (size_t cut = 0; cut <= good.size(); ++cut) {
    // The vector holds exactly cut bytes, from none up to all 150, and only the complete image may
    // convert.
    std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<long>(cut)), out;
    EXPECT_EQ(convert_bytes_to_memory(request_for(0, 0, 80, 0), part, out) == 0,
              cut == good.size())
        << cut;
  }

  // Nor any header with a few bytes changed.
  std::mt19937 random(15);
  // The targets are plain TIFF, Group 4 TIFF, JPEG and raw Group 4, used in turn so each of them
  // meets 500 changed headers.
  const image_format_conversion targets[] = {request_for(0, 0, 80, 0), request_for(0, 5, 80, 128),
                                             request_for(4, 0, 80, 0), request_for(2, 5, 80, 128)};
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> changed = good, out;
    // Up to three bytes change, since an index can repeat; pixel data stays as it was. The fixed
    // seed makes every run use the same headers.
    for (int n = 0; n < 3; ++n) changed[random() % 54] = static_cast<uint8_t>(random());
    const int ret = convert_bytes_to_memory(targets[i % 4], changed, out);
    // A changed header may still be valid, so no particular status is expected, just that success
    // and handed-out bytes go together.
    EXPECT_EQ(ret == 0, !out.empty()) << i;
  }
  EXPECT_EQ(listing(temp), before);
}

// A processor whose decode does nothing: tests place pages directly through pages() and run the
// final stage on them.
class page_holder : public stage_free_processor {
 public:
  page_holder() : stage_free_processor(0, false) {}
  int decode(int, const image_process_param&, const decode_hints&) override { return 0; }
};

TEST(FinalPages, TheLastStageMakesCompactRgbPagesAndDropsEmptyOnes) {
  page_holder p;
  cv::Mat big(4, 4, CV_8UC3, cv::Scalar(9, 9, 9));
  // A view into big, not a copy: the pixels set through it land in row 1 of big, at columns 1 and
  // 2.
  cv::Mat part = big(cv::Rect(1, 1, 2, 1));
  part.at<cv::Vec3b>(0, 0) = cv::Vec3b(1, 2, 3);
  part.at<cv::Vec3b>(0, 1) = cv::Vec3b(4, 5, 6);
  // The empty page stands between two real ones, so dropping it must keep the order of the others.
  p.pages() = {part, cv::Mat(), cv::Mat(3, 5, CV_8UC1, cv::Scalar(7))};
  p.final();
  ASSERT_EQ(p.pages().size(), 2u);
  const cv::Mat& first = p.pages()[0];
  EXPECT_TRUE(first.isContinuous());
  // The stored blue, green, red order is turned round to red, green, blue.
  EXPECT_EQ(first.at<cv::Vec3b>(0, 0), cv::Vec3b(3, 2, 1));
  EXPECT_EQ(first.at<cv::Vec3b>(0, 1), cv::Vec3b(6, 5, 4));
  EXPECT_EQ(big.at<cv::Vec3b>(1, 1), cv::Vec3b(1, 2, 3));  // the source is left alone
  // cv::Size is width by height, while the Mat above was made with 3 rows and 5 columns.
  EXPECT_EQ(p.pages()[1].size(), cv::Size(5, 3));
}

// A final page (red left, blue right, in RGB order) keeps its colours in
// every encoded format and in the dump files; gray BMPs have 8 bits.
TEST(FinalPages, EncodedAndDumpedPagesKeepTheirColours) {
  cv::Mat bgr(20, 30, CV_8UC3, cv::Scalar(0, 0, 255));
  bgr(cv::Rect(15, 0, 15, 20)).setTo(cv::Scalar(255, 0, 0));
  page_holder p;
  // The first and third page share one pixel buffer. A conversion in place would swap its channels
  // twice and end up where it began.
  p.pages() = {bgr, cv::Mat(20, 30, CV_8UC1, cv::Scalar(90)), bgr};
  // The encoder and save_images below are given the RGB pages that this stage leaves, so it has to
  // run first.
  p.final();
  for (const char* ext : {".png", ".jpg", ".bmp"}) {
    SCOPED_TRACE(ext);
    std::vector<uint8_t> colour, gray;
    ASSERT_EQ(encode_image(ext, p.pages()[0], colour), 0);
    ASSERT_EQ(encode_image(ext, p.pages()[1], gray), 0);
    const std::string file = test_root() + "/encoded" + ext;
    const std::string gray_file = test_root() + "/encoded-gray" + ext;
    write_file(file, colour);
    write_file(gray_file, gray);
    EXPECT_EQ(run("identify -format '%w %h' '" + file + "'"), "30 20");
    const int tolerance = std::string(ext) == ".jpg" ? 24 : 0;
    EXPECT_TRUE(near(pixel(file, 3, 10), 255, 0, 0, tolerance)) << pixel(file, 3, 10);
    EXPECT_TRUE(near(pixel(file, 26, 10), 0, 0, 255, tolerance)) << pixel(file, 26, 10);
    // Gray loses less in JPEG than colour: 24 / 8 allows 3 levels, and the lossless formats still
    // allow 0.
    EXPECT_TRUE(near(pixel(gray_file, 5, 5), 90, 90, 90, tolerance / 8));
    if (std::string(ext) == ".bmp") {
      EXPECT_NE(run("file '" + file + "'").find("30 x 20 x 24"), std::string::npos);
      EXPECT_NE(run("file '" + gray_file + "'").find("30 x 20 x 8"), std::string::npos);
    }
  }
  std::vector<uint8_t> none;
  EXPECT_EQ(encode_image(".png", cv::Mat(), none), SCANNER_ERR_NO_DATA);

  const std::string folder = test_root() + "/dump/";
  // The result is not checked, because the folder may already exist from an earlier run.
  mkdir(folder.c_str(), 0700);
  p.save_images(folder + "005_final.jpg");
  // The first page keeps the given name; later ones get their index in brackets before the
  // extension.
  EXPECT_EQ(listing(folder), (std::set<std::string>{".", "..", "005_final.jpg", "005_final(1).jpg",
                                                    "005_final(2).jpg"}));
  // The third page is the colour page again, so its left side has to be red in the dump too.
  EXPECT_TRUE(near(pixel(folder + "005_final(2).jpg", 3, 10), 255, 0, 0, 24));
}

// A pixel equal to the threshold counts as white: at 128, level 127 is black and 128 is white.
TEST(FinalPages, OneBitRowsAtTheThresholdEdge) {
  cv::Mat row(1, 10, CV_8UC1, cv::Scalar(255));
  row.at<uint8_t>(0, 0) = 127;
  row.at<uint8_t>(0, 1) = 128;
  row.at<uint8_t>(0, 9) = 0;
  const cv::Mat plain = mat_to_bitmap_1bit(row, 128, false, false);
  // Ten pixels need (10 + 7) / 8 = 2 bytes when the rows are not aligned.
  ASSERT_EQ(plain.cols, 2);
  // In this polarity 1 is white, so the black first pixel clears the top bit and the other seven
  // are set.
  EXPECT_EQ(plain.at<uint8_t>(0, 0), 0x7F);
  EXPECT_EQ(plain.at<uint8_t>(0, 1), 0x80);  // the last pixel in the top bit, the rest 0
  // Aligning pads the 2 bytes to a multiple of 4.
  EXPECT_EQ(mat_to_bitmap_1bit(row, 128, true, true).cols, 4);
  EXPECT_TRUE(mat_to_bitmap_1bit(cv::Mat(2, 2, CV_8UC3), 128, false, false).empty());
}

}  // namespace
}  // namespace engine_test
