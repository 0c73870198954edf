// What the scanner object takes from "debug.cfg", the library loader, and
// the 1-bit packing against ImageMagick.
#include "test_scanner.h"

#include "engine/library_loader.h"
#include "platform/driver_config.h"

#include <dlfcn.h>

#include <opencv2/core/utility.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine_test {
namespace {

// These tests write a small ini text to debug.cfg under the test root, hand its path to the driver
// configuration, and then build a scanner or processor whose accessors show what was taken from
// it. The order matters: the object has to be constructed after write_config, and most tests
// rewrite the same file several times. The library loader and 1-bit packing tests do without the
// configuration fixture and use the test root just for scratch files.
std::string root() {
  const char* r = getenv("KX_TEST_ROOT");
  return r ? r : "/tmp";
}

// Fixture for tests that write debug.cfg. Every write_config call overwrites the same file and
// sets its path again, so a later text replaces the earlier one entirely.
class Configuration : public engine_fixture {
 protected:
  void TearDown() override {
    set_config_file(std::string());
    engine_fixture::TearDown();
  }
  void write_config(const std::string& text) {
    const std::string path = root() + "/debug.cfg";
    // The stream is a temporary, so the text is flushed and the file closed at the end of this
    // statement, before the path is handed on.
    std::ofstream(path) << text;
    set_config_file(path);
  }
};

// A limit that is no number or is negative falls back to 128. The processor flag is compared as
// text: "0" turns it off, while "00" leaves it on although its number is also zero.
TEST_F(Configuration, MemoryLimitAndProcessorFlag) {
  struct row {
    const char* text;
    uint64_t memory;
    bool advanced;
  } rows[] = {
      {"", 128, true},
      {"[mem]\nmax_img=8000\n", 8000, true},
      {"[mem]\nmax_img=lots\n", 128, true},
      {"[mem]\nmax_img=-5\n", 128, true},
      {"[cpu]\nadvanced=0\n", 128, false},
      {"[cpu]\nadvanced=00\n", 128, true},
      {"[cpu]\nadvanced=1\n", 128, true},
  };
  for (const row& r : rows) {
    write_config(r.text);
    test_scanner s;
    EXPECT_EQ(s.memory_limit(), r.memory) << r.text;
    EXPECT_EQ(s.advanced(), r.advanced) << r.text;
  }
}

TEST_F(Configuration, TemporaryAndDumpFolders) {
  const std::string imgs = root() + "/imgs";
  // Without a usb_path the dumps go to the final_img folder. The temporary folder gets a trailing
  // slash, the dump folder does not.
  write_config("[path]\nfinal_img=" + imgs + "\n[dump]\ndumpusb=1\n");
  {
    test_scanner s;
    EXPECT_EQ(s.temp_folder(), imgs + "/");
    EXPECT_EQ(s.dump_folder(), imgs);
  }
  // The dump switch wants "1"; another affirmative word does not turn dumping on.
  write_config("[path]\nfinal_img=" + imgs + "\n[dump]\ndumpusb=yes\n");
  {
    test_scanner s;
    EXPECT_EQ(s.dump_folder(), "");
  }
  const std::string dumps = root() + "/dumps";
  write_config("[path]\nfinal_img=" + root() + "/no/such/parent\n[dump]\ndumpusb=1\nusb_path=" +
               dumps + "\n");
  {
    test_scanner s;
    EXPECT_EQ(s.temp_folder(), "");  // cannot be made: no file fallback
    EXPECT_EQ(s.dump_folder(), dumps);
  }
}

TEST_F(Configuration, RawImagesAreDumpedWhenAsked) {
  const std::string dumps = root() + "/rawdump";
  ASSERT_EQ(system(("mkdir -p " + dumps).c_str()), 0);
  write_config("[dump]\ndumpusb=1\nusb_path=" + dumps + "\n");
  test_scanner s;
  scan_script script;
  script.images = 2;
  s.set_script(script);
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);
  // The scan delivers its images asynchronously, so the dump file may be opened only after the
  // finished event.
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  std::ifstream second(dumps + "/002_usb_img.jpg", std::ios::binary);
  ASSERT_TRUE(second.good());
  std::stringstream bytes;
  bytes << second.rdbuf();
  // 12 + 64 * 32 = 2060 bytes: the image is dumped byte for byte, whatever the file extension
  // says.
  EXPECT_EQ(bytes.str().size(), 12u + 64 * 32);
}

// The loaded library needs another one that lies only in this folder, so loading succeeds only if
// the loader searches the library's own folder too.
TEST(LibraryLoader, ADependencyInTheLibrarysOwnFolderIsFound) {
  const std::string folder = TEST_LIBRARY_FOLDER;
  const std::wstring path(folder.begin(), folder.end());
  void* module = nullptr;
  ASSERT_EQ(load_library_with_folder(path + L"/libkx_test_user.so", &module), LOAD_OK);
  ASSERT_NE(module, nullptr);
  auto user_value = reinterpret_cast<int (*)()>(dlsym(module, "user_value"));
  ASSERT_NE(user_value, nullptr);
  EXPECT_EQ(user_value(), 42);
  dlclose(module);

  // A non-null start value proves that a failed load resets the output to null.
  module = reinterpret_cast<void*>(1);
  EXPECT_EQ(load_library_with_folder(path + L"/libnothing.so", &module), LOAD_ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(module, nullptr);
  const std::string junk = root() + "/junk.so";
  std::ofstream(junk) << "not a library";
  EXPECT_EQ(load_library_with_folder(std::wstring(junk.begin(), junk.end()), &module),
            LOAD_ERROR_BAD_FORMAT);
}

TEST(LibraryLoader, AnsiToWide) {
  wchar_t buf[8];
  ansi_to_wide("A4横向", buf, 8);
  EXPECT_EQ(std::wstring(buf), L"A4\u6a2a\u5411");
  // The size counts the terminating null: room for 4 keeps three characters.
  ansi_to_wide("abcdefghij", buf, 4);
  EXPECT_EQ(std::wstring(buf), L"abc");
  buf[0] = L'q';
  ansi_to_wide("", buf, 8);
  EXPECT_EQ(buf[0], L'q');
}

// The packed rows are PBM rows: compare with ImageMagick's threshold.
TEST(BitmapPacking, MatchesImageMagickThreshold) {
  // 37 pixels fill four bytes and five bits of a fifth, so the padding bits are tested as well.
  const int w = 37, h = 5;
  cv::Mat gray(h, w, CV_8UC1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) gray.at<uint8_t>(y, x) = static_cast<uint8_t>((x * 53 + y * 97) % 256);
  const std::string pgm = root() + "/page.pgm";
  const std::string pbm = root() + "/page.pbm";
  {
    std::ofstream out(pgm, std::ios::binary);
    out << "P5\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(gray.data), w * h);
  }
  for (int threshold : {1, 100, 128, 255}) {
    char cmd[512];
    // Half a level below the threshold puts the cut between two gray values: 128 gives 127.5 / 255
    // = 50%, so 127 turns black and 128 white.
    snprintf(cmd, sizeof(cmd), "convert %s -threshold %.6f%% %s", pgm.c_str(),
             (threshold - 0.5) / 255.0 * 100.0, pbm.c_str());
    ASSERT_EQ(system(cmd), 0);
    std::ifstream in(pbm, std::ios::binary);
    std::string magic;
    int pw, ph;
    in >> magic >> pw >> ph;
    // Exactly one whitespace byte ends the PBM header; skipping more could swallow pixel bytes.
    in.get();
    ASSERT_EQ(magic, "P4");
    std::vector<uint8_t> rows(static_cast<size_t>((w + 7) / 8) * h);
    in.read(reinterpret_cast<char*>(rows.data()), static_cast<std::streamsize>(rows.size()));

    const cv::Mat packed = mat_to_bitmap_1bit(gray, threshold, true, false);
    ASSERT_EQ(packed.cols, (w + 7) / 8);
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), packed.data)) << threshold;

    // The opposite polarity, with rows padded from 5 to 8 bytes. Inverting the fifth byte would
    // also set its three unused bits, hence the 0xF8 mask: padding stays 0 in both polarities.
    const cv::Mat aligned = mat_to_bitmap_1bit(gray, threshold, false, true);
    ASSERT_EQ(aligned.cols, 8);
    for (int x = 0; x < packed.cols; ++x)
      EXPECT_EQ(aligned.at<uint8_t>(2, x), static_cast<uint8_t>(~packed.at<uint8_t>(2, x) &
                                                                 (x == 4 ? 0xF8 : 0xFF)));
  }
  EXPECT_TRUE(mat_to_bitmap_1bit(cv::Mat(4, 4, CV_8UC3), 128, true, false).empty());
}

// "speed-first" at exactly "1" hands OpenCV's optimised-code switch to the
// processor flag; any other value leaves the switch as it is.
TEST_F(Configuration, SpeedFirstLetsTheProcessorFlagSwitchOpenCvsOptimisedCode) {
  struct row {
    const char* text;
    bool advanced;
    bool optimised;
  } rows[] = {
      {"[opencv]\nspeed-first=1\n", false, false},
      {"[opencv]\nspeed-first=1\n", true, true},
      {"[opencv]\nspeed-first=10\n", false, true},
      {"", false, true},
  };
  // The order of the rows counts, because the switch outlives each processor: the first row turns
  // it off, the second on again, and the last two must find it still on.
  for (const row& r : rows) {
    write_config(r.text);
    fake_processor p(kx::edition::model_code::brelo, r.advanced);
    EXPECT_EQ(cv::useOptimized(), r.optimised) << r.text << r.advanced;
  }
  // The switch is global to OpenCV, so it is put back for later tests even when an expectation
  // above failed.
  cv::setUseOptimized(true);
}

}  // namespace
}  // namespace engine_test
