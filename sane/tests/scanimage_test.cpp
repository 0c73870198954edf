// Debian's scanimage over this backend, loaded by SANE's dll backend, over
// the real driver and an emulated DS-500.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "edition.h"
#include "fremo/page_render.h"
#include "sanitizer_timing.h"
#include "test_support.h"

namespace {

#ifdef KX_SANITIZER_RUNTIME
// Leaks of scanimage and of SANE's own libraries are not ours to report.
const std::string sanitizer_preload = " LD_PRELOAD='" KX_SANITIZER_RUNTIME "' ASAN_OPTIONS=detect_leaks=0";
#else
const std::string sanitizer_preload;
#endif

std::string root() {
  const char* r = getenv("KX_TEST_ROOT");
  return r ? r : "/tmp";
}

using sane_test::read_file;
using sane_test::write_file;

struct result {
  int code = -1;
  std::string output;
  double seconds = 0;
};

// Runs a shell command line in `folder`, stdout and stderr together.
result shell(const std::string& command, const std::string& folder) {
  result r;
  const auto begin = std::chrono::steady_clock::now();
  FILE* p = popen(("cd '" + folder + "' && " + command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) r.output.append(buffer, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  return r;
}

std::string device_entry(int sheets, const std::string& conditions = "[]") {
  const auto& row = kx::edition::supported_devices().front();
  return R"({"id": "fremo1", "model": "fremo", "vendor_id": )" + std::to_string(row.vendor_id) +
         R"(, "product_id": )" + std::to_string(row.product_id) +
         R"(, "serial": "DN500SIM00000072", "bus": 72, "ports": [2], "firmware": "GT303C0601DN00000001",
            "paper": {"sheets": )" + std::to_string(sheets) +
         R"(, "size": "A4", "dpi": 200, "conditions": )" + conditions + "}}";
}

// A device of another family by its model designation in the edition data.
std::string family_entry(const std::string& model, const std::string& designation, const std::string& rest) {
  for (const auto& row : kx::edition::supported_devices())
    if (designation == row.model_designation)
      return R"({"id": ")" + model + R"(1", "model": ")" + model + R"(", "vendor_id": )" +
             std::to_string(row.vendor_id) + R"(, "product_id": )" + std::to_string(row.product_id) + ", " +
             rest + "}";
  ADD_FAILURE() << designation;
  return std::string();
}

class Scanimage : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = root() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(folder_.c_str(), 0755);
    const std::string sane_d = root() + "/sane.d";
    mkdir(sane_d.c_str(), 0755);
    write_file(sane_d + "/dll.conf", "rysane\n");
    const char* data = getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    const std::string product = std::string(data) + "/" + kx::edition::product_folder_word;
    mkdir(product.c_str(), 0755);
    mkdir((product + "/config").c_str(), 0755);
    config_ = product + "/config/debug.cfg";
    set_config("");
    // One sheet unless a test needs more: scanimage exits after a single
    // page, and an emulated sheet still being drawn then would race the
    // emulator's own teardown at exit.
    set_paper(device_entry(1));
  }

  void set_config(const std::string& extra) { write_file(config_, "[language]\ncode-page=20127\n" + extra); }
  void set_paper(const std::string& entry) {
    write_file(folder_ + "/scenario.json", R"({"devices": [)" + entry + "]}");
  }

  // The command line that runs scanimage (or another SANE frontend) over the
  // emulator under `wrapper`.
  std::string scanimage_command(const std::string& args, const std::string& wrapper = "timeout 120",
                                const std::string& time_scale = "0.05",
                                const std::string& frontend = "scanimage") const {
    const std::string env = "SANE_CONFIG_DIR='" + root() + "/sane.d' LD_LIBRARY_PATH='" + sane_test::program_folder() +
                            "' KX_USB_BACKEND=sim KX_SIM_SCENARIO='" + folder_ +
                            "/scenario.json' KX_TIME_SCALE=" + time_scale + " LANG=C" + sanitizer_preload;
    // No display: the library must never need one.
    return "env -u DISPLAY -u WAYLAND_DISPLAY " + env + " " + wrapper + " " + frontend + " " + args;
  }
  result scanimage(const std::string& args, const std::string& wrapper = "timeout 120",
                   const std::string& time_scale = "0.05") {
    return shell(scanimage_command(args, wrapper, time_scale), folder_);
  }

  result tool(const std::string& command) { return shell(command, folder_); }

  // The emulator's sheet and side marker of a page file; false without one.
  bool marker(const std::string& file, int& sheet, int& side) {
    const std::string bytes = read_file(folder_ + "/" + file);
    return kxsim::fremo::read_page_marker(std::vector<uint8_t>(bytes.begin(), bytes.end()), sheet, side);
  }

  std::string folder_;
  std::string config_;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Scanimage, ListsTheEmulatedDeviceEveryTime) {
  // Twenty runs look for a listing that depends on timing; in a sanitizer
  // build, where one run costs seconds, five show the code is sound.
  const int runs = timing_slack > 1 ? 5 : 20;
  for (int run = 0; run < runs; ++run) {
    const result r = scanimage("-L");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "device `rysane:Dornell DS-500' is a Dornell DS-500 sheetfed scanner"))
        << "run " << run << "\n" << r.output;
  }
  const result formatted = scanimage("--formatted-device-list='%d|%v|%m|%t%n'");
  EXPECT_TRUE(contains(formatted.output, "rysane:Dornell DS-500|Dornell|DS-500|sheetfed scanner\n"))
      << formatted.output;

  set_paper(device_entry(0).replace(0, 1, "{\"present\": false, "));
  const result none = scanimage("-L");
  EXPECT_EQ(none.code, 0);
  EXPECT_TRUE(contains(none.output, "No scanners were identified")) << none.output;
}

TEST_F(Scanimage, ListsEveryOptionWithTheAddedOnes) {
  const result r = scanimage("-d rysane -A");
  ASSERT_EQ(r.code, 0) << r.output;
  for (const char* expected :
       {"--duplex[=(auto|yes|no)] [yes]", "--page-width auto|0..420mm (in steps of 1) [",
        "--page-height auto|0..420mm (in steps of 1) [", "--resolution auto|100..600dpi",
        "--mode auto|Color|Gray|Lineart|Automatic colour detection", "--source auto|ADF Front|ADF Duplex [ADF Duplex]",
        "    -l auto|0..210mm", "    -t auto|0..297mm", "    -x auto|", "    -y auto|",
        "--is-custom-area[=(auto|yes|no)] [inactive]"})
    EXPECT_TRUE(contains(r.output, expected)) << expected << "\n" << r.output;
}

// What a frontend shows of each option: a description under every one, a
// unit on every length, and an area that can be set finer than a tenth of the page.
TEST_F(Scanimage, EveryOptionIsDescribedAndEveryLengthInMillimetres) {
  const result r = scanimage("-d rysane -A");
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<std::string> lines;
  for (size_t start = 0, end; start < r.output.size(); start = end + 1) {
    end = r.output.find('\n', start);
    if (end == std::string::npos) end = r.output.size();
    lines.push_back(r.output.substr(start, end - start));
  }
  int options = 0;
  std::vector<std::string> lengths;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].compare(0, 5, "    -") != 0) continue;
    ++options;
    const std::string next = i + 1 < lines.size() ? lines[i + 1] : std::string();
    EXPECT_TRUE(next.compare(0, 8, "        ") == 0 && next.find_first_not_of(' ') != std::string::npos)
        << "no description under\n" << lines[i];
    for (const char* length : {"    -l ", "    -t ", "    -x ", "    -y ", "    --page-width ", "    --page-height "})
      if (lines[i].compare(0, strlen(length), length) == 0) lengths.push_back(lines[i]);
  }
  EXPECT_GT(options, 60) << r.output;
  ASSERT_EQ(lengths.size(), 6u) << r.output;
  for (const std::string& line : lengths) {
    EXPECT_TRUE(contains(line, "mm")) << line;
    if (line.compare(0, 6, "    --") == 0) continue;
    const size_t steps = line.find("(in steps of ");
    ASSERT_NE(steps, std::string::npos) << line;
    EXPECT_LE(strtod(line.c_str() + steps + 13, nullptr), 0.1) << line;
  }
}

TEST_F(Scanimage, ListsEveryOptionOfTheOtherFamilies) {
  const std::string families[] = {
      family_entry("brelo", "DS-210",
                   R"("serial": "DS2100000072", "firmware": "BR210A01", "paper": {"sheets": 1, "size": "A4"})"),
      family_entry("cindra", "DS-430",
                   R"("serial": "CD0123456789AB", "ports": [4], "firmware": "CDRA230801", "paper": {"sheets": 1, "size": "A4"})")};
  for (const std::string& family : families) {
    set_paper(family);
    // scanimage walks every number below option 0's value and stops at the first without a descriptor.
    const result r = scanimage("-d rysane -A");
    EXPECT_EQ(r.code, 0) << family << "\n" << r.output;
    for (const char* expected : {"--duplex[=(auto|yes|no)] [yes]", "--page-width auto|0..420mm",
                                 "--page-height auto|0..420mm", "--resolution auto|", "--mode auto|Color|Gray|Lineart|"})
      EXPECT_TRUE(contains(r.output, expected)) << family << "\n" << expected << "\n" << r.output;
  }
}

TEST_F(Scanimage, ListsOptionsCleanlyUnderValgrind) {
  if (!sanitizer_preload.empty()) GTEST_SKIP() << "valgrind cannot run a sanitizer build";
  const result r = scanimage("-d rysane -A", "timeout 600 valgrind -q --error-exitcode=99 --suppressions=" +
                                                 std::string(LD_SO_SUPPRESSIONS));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "--page-height")) << r.output;
}

TEST_F(Scanimage, ColourGreyAndLineartFiles) {
  result r = scanimage("-d rysane --mode '24-bit colour' --resolution 200 --format=png -o colour.png");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(tool("identify -units PixelsPerInch -format '%wx%h %z %[colorspace] %x' colour.png").output,
            "1654x2339 8 sRGB 200");
  int sheet = 0, side = 0;
  ASSERT_TRUE(marker("colour.png", sheet, side));
  EXPECT_EQ(sheet, 1);
  // The emulated sheet is tinted: its blue is darker than its red, unless
  // the channels were swapped on the way.
  const std::string means = tool("convert colour.png -format '%[fx:mean.r] %[fx:mean.b]' info:").output;
  double red = 0, blue = 0;
  ASSERT_EQ(sscanf(means.c_str(), "%lf %lf", &red, &blue), 2) << means;
  EXPECT_GT(red, blue + 0.02) << means;

  r = scanimage("-d rysane --mode '256-level grey' --format=tiff -o grey.tif");
  ASSERT_EQ(r.code, 0) << r.output;
  const std::string grey = tool("tiffinfo grey.tif").output;
  EXPECT_TRUE(contains(grey, "Image Width: 1654 Image Length: 2339")) << grey;
  EXPECT_TRUE(contains(grey, "Bits/Sample: 8")) << grey;
  EXPECT_TRUE(contains(grey, "Resolution: 200, 200 pixels/inch")) << grey;
  EXPECT_TRUE(marker("grey.tif", sheet, side) && sheet == 1 && side == 0);

  r = scanimage("-d rysane --mode 'Black and white' --format=tiff -o lineart.tif");
  ASSERT_EQ(r.code, 0) << r.output;
  const std::string lineart = tool("tiffinfo lineart.tif").output;
  EXPECT_TRUE(contains(lineart, "Bits/Sample: 1")) << lineart;
  // A light page with dark content: mostly white once SANE's 1 = black is honoured.
  const double mean = atof(tool("convert lineart.tif -format '%[fx:mean]' info:").output.c_str());
  EXPECT_GT(mean, 0.6);
  // Inverted, the marker's dark cells would read light and the code would differ.
  EXPECT_TRUE(marker("lineart.tif", sheet, side) && sheet == 1 && side == 0);
  r = scanimage("-d rysane --mode 'Black and white' --format=png -o lineart.png");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_GT(atof(tool("convert lineart.png -format '%[fx:mean]' info:").output.c_str()), 0.6);
}

TEST_F(Scanimage, DuplexBatchGivesEveryPageOnceInOrder) {
  set_paper(device_entry(3));
  // PNM: scanimage's PNG encoding would cost more than the scan of a page.
  for (const char* read_to_end : {"0", "1"}) {
    set_config(std::string("[read_eof]\nscanimage=") + read_to_end + "\n");
    tool("rm -f p*.pnm");
    const result r = scanimage("-d rysane --duplex=yes --batch=p%03d.pnm --format=pnm");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "Batch terminated, 6 pages scanned")) << r.output;
    for (int page = 1; page <= 6; ++page) {
      char name[16];
      snprintf(name, sizeof(name), "p%03d.pnm", page);
      EXPECT_EQ(tool(std::string("identify -format '%wx%h' ") + name).output, "1654x2339") << name;
      int sheet = 0, side = 0;
      ASSERT_TRUE(marker(name, sheet, side)) << name << " read-to-end " << read_to_end;
      EXPECT_EQ(sheet, (page + 1) / 2) << name;
      EXPECT_EQ(side, (page - 1) % 2) << name;
    }
    EXPECT_EQ(tool("ls p007.pnm").code, 2);
  }
  tool("rm -f p*.pnm");
  set_paper(device_entry(3));
  const result simplex = scanimage("-d rysane --duplex=no --batch=p%03d.pnm --format=pnm");
  EXPECT_TRUE(contains(simplex.output, "Batch terminated, 3 pages scanned")) << simplex.output;
}

// The conventions plain frontends rely on: a client that drives the backend
// as simple-scan does finds mode, source, resolution and the area by name and
// gets what it chose on every page of a duplex batch.
TEST_F(Scanimage, AFrontendLikeSimpleScanGetsWhatItChose) {
  set_paper(device_entry(3));
  const result r = shell(scanimage_command("Color 'ADF Duplex' 300 210 297", "timeout 300", "0.05",
                                           "'" + sane_test::program_folder() + "sane_frontend_client'"),
                         folder_);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "|Dornell|DS-500|sheetfed scanner\n")) << r.output;
  // A4 at 300 dpi: 2480 by 3508 pixels, three bytes each.
  for (int page = 1; page <= 6; ++page)
    EXPECT_TRUE(contains(r.output, "page " + std::to_string(page) +
                                       " format=1 depth=8 pixels=2480 lines=3508 bytes=26099520\n"))
        << page << "\n" << r.output;
  EXPECT_FALSE(contains(r.output, "page 7")) << r.output;
  EXPECT_TRUE(contains(r.output, "end Document feeder out of documents")) << r.output;

  // The same through scanimage's own options; the standard names show through
  // the driver's options and back.
  tool("rm -f p*.png");
  set_paper(device_entry(2));
  const result scan =
      scanimage("-d rysane --mode Color --source 'ADF Duplex' -x 210 -y 297 --batch=p%d.png --format=png");
  ASSERT_EQ(scan.code, 0) << scan.output;
  for (int page = 1; page <= 4; ++page)
    EXPECT_EQ(tool("identify -format '%wx%h %[colorspace]' p" + std::to_string(page) + ".png").output,
              "1654x2339 sRGB") << page;
  EXPECT_EQ(tool("ls p5.png").code, 2);
  const result shown = scanimage("-d rysane --source 'ADF Front' --mode Lineart -A");
  EXPECT_TRUE(contains(shown.output, "--page auto|Simplex|")) << shown.output;
  EXPECT_TRUE(contains(shown.output, "[Simplex]")) << shown.output;
  EXPECT_TRUE(contains(shown.output, "--duplex[=(auto|yes|no)] [no]")) << shown.output;
  EXPECT_TRUE(contains(shown.output, "--mode auto|Color|Gray|Lineart|Automatic colour detection [Lineart]"))
      << shown.output;
  const result back = scanimage("-d rysane --page Duplex --mode 'Black and white' -A");
  EXPECT_TRUE(contains(back.output, "--source auto|ADF Front|ADF Duplex [ADF Duplex]")) << back.output;
  EXPECT_TRUE(contains(back.output, "[Lineart]")) << back.output;
}

TEST_F(Scanimage, TestModeThenACleanScan) {
  const result t = scanimage("-d rysane -T");
  EXPECT_EQ(t.code, 0) << t.output;
  EXPECT_TRUE(contains(t.output, "PASS")) << t.output;
  EXPECT_FALSE(contains(t.output, "FAIL")) << t.output;
  // A good scan leaves standard error empty.
  const result r = scanimage("-d rysane --format=png -o after.png 2> errors.txt");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(read_file(folder_ + "/errors.txt"), "");
  EXPECT_EQ(tool("identify -format '%wx%h' after.png").output, "1654x2339");
  int sheet = 0, side = 0;
  EXPECT_TRUE(marker("after.png", sheet, side) && sheet == 1 && side == 0);
}

TEST_F(Scanimage, DeviceFaultsEndTheScanWithTheirStatus) {
  struct row {
    const char* event;
    const char* message;
    const char* kept;
  } rows[] = {{"jam", "sane_start: Document feeder jammed", "Batch terminated, 2 pages scanned"},
              {"cover_open", "sane_start: Scanner cover is open", "Batch terminated, 2 pages scanned"},
              // The device leaves at once, dropping what the host has not read
              // yet: on a loaded machine that may be all of the first sheet.
              {"unplug", "sane_start: Error during device I/O", nullptr}};
  for (const row& f : rows) {
    set_paper(device_entry(3, std::string(R"([{"sheet": 2, "event": ")") + f.event + "\"}]"));
    tool("rm -f p*.png");
    const result r = scanimage("-d rysane --batch=p%d.png --format=png");
    EXPECT_NE(r.code, 0) << f.event;
    EXPECT_TRUE(contains(r.output, f.message)) << f.event << "\n" << r.output;
    EXPECT_EQ(sane_test::told_faults(r.output), 1) << f.event << "\n" << r.output;
    // What came before the fault is kept.
    if (!f.kept) continue;
    EXPECT_TRUE(contains(r.output, f.kept)) << f.event << "\n" << r.output;
    EXPECT_EQ(tool("ls p1.png").code, 0) << f.event;
  }
  set_paper(device_entry(0));
  const result empty = scanimage("-d rysane --format=png -o none.png");
  EXPECT_NE(empty.code, 0);
  EXPECT_TRUE(contains(empty.output, "sane_start: Document feeder out of documents")) << empty.output;
  EXPECT_EQ(sane_test::told_faults(empty.output), 0) << empty.output;
}

TEST_F(Scanimage, ACornerOfTheAreaSwitchesTheCustomAreaOn) {
  // The corners are always settable for a plain frontend; a set selects the area.
  const result corner = scanimage("-d rysane --paper A4 -l 10 -A");
  EXPECT_EQ(corner.code, 0) << corner.output;
  EXPECT_FALSE(contains(corner.output, "attempted to set inactive option")) << corner.output;
  EXPECT_TRUE(contains(corner.output, "--is-custom-area[=(auto|yes|no)] [yes]")) << corner.output;
  const size_t left = corner.output.find("    -l auto|0..210mm");
  ASSERT_NE(left, std::string::npos) << corner.output;
  EXPECT_EQ(corner.output.compare(corner.output.find('\n', left) - 5, 5, " [10]"), 0) << corner.output;
  const result accepted =
      scanimage("-d rysane --paper A4 --is-custom-area=yes -l 10 -t 10 -x 100 -y 150 -n");
  EXPECT_EQ(accepted.code, 0) << accepted.output;
  EXPECT_FALSE(contains(accepted.output, "inactive")) << accepted.output;
  const result rounded = scanimage("-d rysane --resolution 12345 -n");
  EXPECT_EQ(rounded.code, 0) << rounded.output;
  EXPECT_TRUE(contains(rounded.output, "rounded value of resolution from 12345 to 600")) << rounded.output;
}

// The Fremo device cuts the custom area itself: the page is the area's size
// at the scan's resolution, clipped to the sheet.
TEST_F(Scanimage, CustomAreaCutByTheDevice) {
  struct area_case {
    const char* area;
    const char* size;
  };
  // 200 dpi: the area's corners in pixels are truncated, its size their difference.
  for (const area_case& c : {area_case{"-l 10 -t 20 -x 100 -y 50", "787x393"},
                             area_case{"-l 150 -t 250 -x 60 -y 47", "472x370"}}) {
    const result r = scanimage(std::string("-d rysane --paper A4 --resolution 200 --is-custom-area=yes ") + c.area +
                               " --format=png -o area.png");
    ASSERT_EQ(r.code, 0) << c.area << "\n" << r.output;
    EXPECT_EQ(tool("identify -format '%wx%h' area.png").output, c.size) << c.area;
  }
}

TEST_F(Scanimage, InterruptMidBatchEndsCleanly) {
  set_paper(device_entry(40));
  // Real time: the signal comes while the batch runs, at a few points after
  // its first page began (a slow start must not let it come before). One
  // signal, as Ctrl-C gives, to scanimage alone: scanimage quits at once on a
  // second one.
  for (const char* after : {"0", "1", "3"}) {
    tool("rm -f p*.png");
    const result r = shell("{ " +
                               scanimage_command("-d rysane --batch=p%d.png --format=png",
                                                 "timeout --foreground --preserve-status 300", "1") +
                               " & pid=$!; i=0; while [ ! -e p1.png ] && kill -0 $pid 2>/dev/null && [ $i -lt 6000 ]; do"
                               " sleep 0.05;"
                               " i=$((i + 1)); done; sleep " + after +
                               "; start=$(date +%s%N); kill -INT $pid; wait $pid; code=$?;"
                               " echo \"took $(( ($(date +%s%N) - start) / 1000000 )) ms\"; exit $code; }",
                           folder_);
    const size_t took = r.output.find("took ");
    ASSERT_NE(took, std::string::npos) << r.output;
    EXPECT_LT(atol(r.output.c_str() + took + 5), 30000) << r.output;
    // scanimage itself ends the batch; 128 and above: a signal killed it.
    EXPECT_LT(r.code, 128) << "interrupted " << after << " s into the batch\n" << r.output;
    EXPECT_TRUE(contains(r.output, "Batch terminated")) << r.output;
  }
  set_paper(device_entry(1));
  const result next = scanimage("-d rysane --format=png -o next.png");
  EXPECT_EQ(next.code, 0) << next.output;
}

TEST(SaneLibrary, ExportsExactlyItsInterfaceAndStaysLoaded) {
  const std::string library = sane_test::program_folder() + "libsane-rysane.so.1";
  const result symbols =
      shell("nm -D --defined-only '" + library + "' | awk '{print $3}' | sort | tr '\\n' ' '", root());
  EXPECT_EQ(symbols.output,
            "initialize is_scanner_online log_info open_scanner sane_ex_get_driver_version "
            "sane_rysane_cancel sane_rysane_close sane_rysane_control_option sane_rysane_control_option_ex "
            "sane_rysane_err_desc sane_rysane_exit sane_rysane_get_devices sane_rysane_get_option_descriptor "
            "sane_rysane_get_option_descriptor_ex sane_rysane_get_parameters sane_rysane_get_select_fd "
            "sane_rysane_init sane_rysane_init_ex sane_rysane_io_control sane_rysane_open sane_rysane_read "
            "sane_rysane_read_ext_info sane_rysane_set_io_mode sane_rysane_start sane_rysane_strstatus "
            "uninitialize ");
  const std::string dynamic = shell("readelf -d '" + library + "'", root()).output;
  EXPECT_TRUE(contains(dynamic, "Library soname: [libsane-rysane.so.1]")) << dynamic;
  EXPECT_TRUE(contains(dynamic, "Library runpath: [$ORIGIN:$ORIGIN/../DornellScan]")) << dynamic;
  EXPECT_TRUE(contains(dynamic, "NODELETE")) << dynamic;
  EXPECT_TRUE(contains(dynamic, "SYMBOLIC")) << dynamic;
}

TEST_F(Scanimage, AnEmptyDeviceNameOpensTheFirstDevice) {
  const result r = scanimage("-d rysane -n");
  EXPECT_EQ(r.code, 0) << r.output;
}

}  // namespace
