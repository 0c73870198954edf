// Image intake: 1-bit packing, reading final images in pieces, the page the
// settings describe, raw-image events, memory back-pressure and the file
// fallback of image buffers.
#include "test_scanner.h"

#include <dirent.h>
#include <unistd.h>

#include "sanitizer_timing.h"

namespace engine_test {
namespace {

class Intake : public engine_fixture {};

final_image_queue::header gray_page(int width, int height) {
  final_image_queue::header h;
  h.width = width;
  h.height = height;
  h.bits = 8;
  h.channels = 1;
  h.line_bytes = width;
  h.bytes = static_cast<uint32_t>(width * height);
  h.id = 1;
  return h;
}

TEST_F(Intake, BlackAndWhitePagesLeaveWithOneBitRowsAlignedOnlyInAsyncMode) {
  const int w = 2500, h = 3500;
  std::vector<uint8_t> page(static_cast<size_t>(w) * h, 200);
  page[0] = 10;  // one dark pixel, top left

  for (bool async : {false, true}) {
    SCOPED_TRACE(async ? "async" : "sync");
    recorder::instance().reset();
    test_scanner s;
    s.set_mode(0);
    s.set_async(async);
    ASSERT_EQ(s.pack(gray_page(w, h), page.data()), SCANNER_ERR_OK);
    if (async) {
      const auto images = recorder::instance().events(SCANNER_EVENT_IMAGE_OK);
      ASSERT_EQ(images.size(), 1u);
      EXPECT_EQ(images[0].params.bytes_per_line, 316);
      EXPECT_EQ(images[0].params.depth, 1);
      EXPECT_EQ(images[0].params.format, SANE_FRAME_GRAY);
      EXPECT_EQ(images[0].image.size(), 316u * h);
      EXPECT_EQ(images[0].flag >> 4, 200u);  // the resolution
      EXPECT_EQ(images[0].image[0], 0x80);   // reverse-bw: dark pixels are 1 bits
    } else {
      SANE_Parameters p;
      ASSERT_EQ(s.get_image_info(&p), SCANNER_ERR_OK);
      EXPECT_EQ(p.bytes_per_line, 313);
      EXPECT_EQ(p.depth, 1);
      EXPECT_EQ(p.lines, h);
      unsigned len = 0;
      s.read_image_data(nullptr, &len);
      EXPECT_EQ(len, 313u * h);
    }
  }
}

TEST_F(Intake, MultiOutputPacksOnlyTheBlackAndWhiteMemberAndKeepsColourPages) {
  test_scanner s;
  s.set_async(true);
  s.set_multiout(true, 0);
  std::vector<uint8_t> page(64 * 8 * 3, 90);
  auto colour = gray_page(64, 8);
  colour.channels = 3;
  colour.line_bytes = 192;
  colour.bytes = 192 * 8;
  s.pack(colour, page.data(), false);
  s.pack(gray_page(64, 8), page.data(), false);
  s.pack(gray_page(64, 8), page.data(), true);
  const auto images = recorder::instance().events(SCANNER_EVENT_IMAGE_OK);
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0].params.format, SANE_FRAME_RGB);
  EXPECT_EQ(images[0].params.depth, 8);
  EXPECT_EQ(images[1].params.depth, 8);
  EXPECT_EQ(images[2].params.depth, 1);
  EXPECT_EQ(images[2].params.bytes_per_line, 8);
}

TEST_F(Intake, ReadsAPageInPiecesWithAndWithoutTheReadToEndFlag) {
  std::vector<uint8_t> page(2500);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7);
  for (bool to_end : {false, true}) {
    SCOPED_TRACE(to_end ? "read to end" : "plain");
    test_scanner s;
    s.set_read_to_end(to_end);
    ASSERT_EQ(s.pack(gray_page(2500, 1), page.data()), SCANNER_ERR_OK);

    std::vector<uint8_t> got;
    const unsigned sizes[] = {1000, 1000, 500};
    for (int call = 0; call < 3; ++call) {
      uint8_t buf[1000];
      unsigned len = sizeof(buf);
      const int ret = s.read_image_data(buf, &len);
      EXPECT_EQ(len, sizes[call]);
      EXPECT_EQ(ret, call == 2 && to_end ? SCANNER_ERR_NO_DATA : SCANNER_ERR_OK);
      got.insert(got.end(), buf, buf + len);
    }
    EXPECT_EQ(got, page);
    unsigned len = 10;
    uint8_t buf[10];
    EXPECT_EQ(s.read_image_data(buf, &len), SCANNER_ERR_NO_DATA);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(s.read_image_data(buf, nullptr), SCANNER_ERR_INVALID_PARAMETER);
  }
}

TEST_F(Intake, AfterTheScanTheSettingsDescribeThePage) {
  struct row {
    unsigned mode, paper;
    int width, lines, depth, bytes_per_line;
  } rows[] = {
      {1, 1, 1654, 2339, 8, 1654},     // A4 gray
      {2, 1, 1654, 2339, 8, 3 * 1654}, // A4 colour
      {0, 2, 1165, 1654, 1, 1165},     // A5 black and white
      {1, 9, 2339, 3307, 8, 2339},     // no size of its own: 297 x 420
  };
  for (const row& r : rows) {
    test_scanner s;
    s.set_mode(r.mode);
    s.set_paper(r.paper);
    SANE_Parameters p;
    ASSERT_EQ(s.get_image_info(&p), SCANNER_ERR_OK);
    EXPECT_EQ(p.pixels_per_line, r.width) << r.paper;
    EXPECT_EQ(p.lines, r.lines) << r.paper;
    EXPECT_EQ(p.depth, r.depth);
    EXPECT_EQ(p.bytes_per_line, r.bytes_per_line);
    EXPECT_EQ(p.last_frame, SANE_TRUE);
  }
}

TEST_F(Intake, RawImageEventsOfKindFiveComeForOddImagesOnly) {
  for (int kind : {0, 5}) {
    recorder::instance().reset();
    test_scanner s(kind);
    scan_script script;
    script.images = 5;
    s.set_script(script);
    s.start(IO_CTRL_CODE_START, nullptr, nullptr);
    ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
    EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_RAW_IMAGE_RECEIVED), kind == 5 ? 3u : 5u);
    EXPECT_EQ(drain(s).size(), 5u);
  }
}

// The reader stops once the queued pages reach the limit, and each page the
// front end reads lets it go on at once. The default limit holds a scan of
// colour A4 300 dpi pages a few pages ahead of a front end that does not read.
TEST_F(Intake, BackPressureHoldsTheReaderUntilTheFrontEndReads) {
  struct limit_case {
    const char* name;
    uint64_t limit_mb;  // 0: the default
    int width, height, channels, images;
    size_t held;  // raw images queued before the reader waits (one more while
                  // the image thread holds a page between the queues)
    int at_once_ms;  // all pages read within this once reading starts (0: pages
                     // too heavy to time on a loaded machine; order and count only)
  };
  const limit_case cases[] = {
      {"1 MB, 600 kB pages", 1, 1000, 600, 1, 6, 2, 3000},
      {"default, colour A4 300 dpi pages", 0, 2480, 3508, 3, 9, 6, 0},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder::instance().reset();
    test_scanner s;
    if (c.limit_mb) s.set_memory_limit(c.limit_mb);
    scan_script script;
    script.images = c.images;
    script.width = c.width;
    script.height = c.height;
    script.channels = c.channels;
    s.set_script(script);
    s.start(IO_CTRL_CODE_START, nullptr, nullptr);

    // Nothing is read: the reader stops at the limit.
    ASSERT_TRUE(
        recorder::instance().wait_for(SCANNER_EVENT_RAW_IMAGE_RECEIVED, c.held, limit_ms(20000)));
    EXPECT_FALSE(recorder::instance().wait_for(SCANNER_EVENT_RAW_IMAGE_RECEIVED, c.held + 2,
                                               milliseconds(400)));

    // Each page read lets the reader go on at once; the first byte of each
    // page tells which image it was (colour pages leave with red and blue
    // swapped, which moves the first page's start).
    std::vector<uint8_t> firsts;
    const auto t = clock_type::now();
    while (firsts.size() < static_cast<size_t>(c.images) && ms_since(t) < limit_ms(20000).count()) {
      for (const auto& page : drain(s)) {
        EXPECT_EQ(page.size(), static_cast<size_t>(c.width * c.height * c.channels));
        firsts.push_back(page[0]);
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
    if (c.at_once_ms) {
      EXPECT_LT(ms_since(t), limit_ms(c.at_once_ms).count());
    }
    ASSERT_EQ(firsts.size(), static_cast<size_t>(c.images));
    for (size_t i = 0; i < firsts.size(); ++i)
      EXPECT_EQ(firsts[i], static_cast<uint8_t>(firsts[0] + i));
    ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  }
}

TEST_F(Intake, AsyncBackPressureCountsRawImagesTenfoldAndLosesNothing) {
  pipeline().delay_ms = 50;
  test_scanner s;
  s.set_async(true);
  s.set_memory_limit(5);
  scan_script script;
  script.images = 5;
  script.pad_bytes = 600 * 1024;  // 6 MB counted for each raw image
  s.set_script(script);
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  const auto images = recorder::instance().events(SCANNER_EVENT_IMAGE_OK);
  ASSERT_EQ(images.size(), 5u);
  for (size_t i = 0; i < images.size(); ++i) EXPECT_EQ(images[i].image[0], static_cast<uint8_t>(i));

  // Each raw image waited until the one before it was taken: raw events and
  // image events alternate.
  int queued = 0;
  for (const event& e : recorder::instance().events()) {
    if (e.code == SCANNER_EVENT_RAW_IMAGE_RECEIVED) ++queued;
    if (e.code == SCANNER_EVENT_IMAGE_OK) --queued;
    EXPECT_LE(queued, 2);
  }
}

TEST_F(Intake, StopDuringBackPressureInsideTheIoLockDoesNotHang) {
  test_scanner s;
  s.set_memory_limit(1);
  scan_script script;
  script.until_cancel = true;
  script.width = 1000;
  script.height = 600;
  script.hold_io_lock = true;
  s.set_script(script);
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_RAW_IMAGE_RECEIVED, 2));
  EXPECT_FALSE(recorder::instance().wait_for(SCANNER_EVENT_RAW_IMAGE_RECEIVED, 5, milliseconds(300)));

  const auto t = clock_type::now();
  s.stop();
  EXPECT_LT(ms_since(t), 500);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_SCAN_FINISHED), 1u);
}

void* no_memory(size_t, size_t) { return nullptr; }

size_t files_in(const std::string& folder) {
  size_t n = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// A final page stays in the memory it was processed in; a page encoded into
// a file format is a copy, which needs memory of its own. BMP pages of the
// 64 x 32 gray test pages: their pixels start at 54 + 1024 (the palette),
// with the page's last row first.
int bmp_pages(test_scanner& s) {
  int bmp = 1;
  return s.set_final_image_format(bmp);
}
uint8_t first_pixel_of_last_row(const std::vector<uint8_t>& bmp) { return bmp.at(1078); }
uint8_t expected_first_pixel_of_last_row(int image) { return static_cast<uint8_t>(image + 31 * 64); }

TEST_F(Intake, WithoutMemoryImagesGoToTemporaryFilesThatCloseRemoves) {
  auto* s = new test_scanner;
  const std::string folder = s->temp_folder();
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(bmp_pages(*s), SCANNER_ERR_OK);
  scan_script script;
  script.images = 3;
  s->set_script(script);
  kx_scanner::set_buffer_allocator(no_memory);
  s->start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  EXPECT_EQ(files_in(folder), 3u);  // the unread final pages

  unsigned len = 0;
  s->read_image_data(nullptr, &len);
  std::vector<uint8_t> page(len);
  ASSERT_EQ(s->read_image_data(page.data(), &len), SCANNER_ERR_OK);
  EXPECT_EQ(first_pixel_of_last_row(page), expected_first_pixel_of_last_row(0));
  EXPECT_EQ(files_in(folder), 2u);

  s->close(true);
  delete s;
  kx_scanner::set_buffer_allocator(nullptr);
  EXPECT_EQ(files_in(folder), 0u);
}

TEST_F(Intake, UnencodedFinalPagesKeepTheirOwnMemoryWhenNoMoreCanBeHad) {
  test_scanner s;
  scan_script script;
  script.images = 3;
  s.set_script(script);
  kx_scanner::set_buffer_allocator(no_memory);
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  kx_scanner::set_buffer_allocator(nullptr);
  // The raw images went through files, gone once processed; the pages need none.
  EXPECT_EQ(files_in(s.temp_folder()), 0u);
  const std::vector<std::vector<uint8_t>> pages = drain(s);
  ASSERT_EQ(pages.size(), 3u);
  for (size_t i = 0; i < pages.size(); ++i) {
    ASSERT_EQ(pages[i].size(), 64u * 32u);
    for (size_t k = 0; k < pages[i].size(); ++k)
      ASSERT_EQ(pages[i][k], static_cast<uint8_t>(i + k)) << i << " " << k;
  }
}

TEST_F(Intake, ScannersSharingTheTemporaryFolderKeepTheirOwnFiles) {
  test_scanner first, second;
  ASSERT_EQ(first.temp_folder(), second.temp_folder());
  ASSERT_EQ(bmp_pages(first), SCANNER_ERR_OK);
  ASSERT_EQ(bmp_pages(second), SCANNER_ERR_OK);
  scan_script script;
  script.images = 3;
  first.set_script(script);
  second.set_script(script);
  kx_scanner::set_buffer_allocator(no_memory);
  first.start(IO_CTRL_CODE_START, nullptr, nullptr);
  second.start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 2));
  kx_scanner::set_buffer_allocator(nullptr);
  EXPECT_EQ(files_in(first.temp_folder()), 6u);
  for (test_scanner* s : {&first, &second}) {
    const std::vector<std::vector<uint8_t>> pages = drain(*s);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 0; i < pages.size(); ++i)
      EXPECT_EQ(first_pixel_of_last_row(pages[i]),
                expected_first_pixel_of_last_row(static_cast<int>(i)))
          << i;
  }
}

TEST_F(Intake, AnImageWithoutMemoryOrFileStopsTheScanWithAnErrorEvent) {
  test_scanner s;
  // No file to fall back on either: the temporary folder is gone.
  ASSERT_EQ(rmdir(s.temp_folder().c_str()), 0);
  kx_scanner::set_buffer_allocator(no_memory);
  const usb_image img = s.alloc(1000);
  kx_scanner::set_buffer_allocator(nullptr);
  EXPECT_EQ(img, nullptr);
  const auto errors = recorder::instance().events(SCANNER_EVENT_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].len, static_cast<unsigned>(SCANNER_ERR_INSUFFICIENT_MEMORY));
  EXPECT_EQ(s.stops(), 1);
  EXPECT_EQ(s.save(nullptr), SCANNER_ERR_OPEN_FILE_FAILED);
}

}  // namespace
}  // namespace engine_test
