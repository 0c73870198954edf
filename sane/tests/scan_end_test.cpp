// How scans end, seen through Debian's scanimage over the backend, the real
// driver and the emulated devices of the three families: failures that end a
// batch early, the resolution pages carry, an unplug, and the values a plain
// frontend may set.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "brelo/page_image.h"
#include "cindra/sheet_image.h"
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

struct result {
  int code = -1;
  std::string output;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// scanimage's last line of a batch: "1 page", "2 pages".
std::string batch_end(size_t pages) {
  return "Batch terminated, " + std::to_string(pages) + (pages == 1 ? " page" : " pages") + " scanned";
}

// The scenario entry of one device of a family, with its paper stack.
// `extra`: more fields of the entry, each followed by a comma.
std::string device(const std::string& family, int sheets, const std::string& conditions = "[]",
                   const std::string& extra = "", const std::string& size = "A4") {
  const std::string paper = extra + R"("paper": {"sheets": )" + std::to_string(sheets) + R"(, "size": ")" + size +
                            R"(", "duplex": true, "conditions": )" + conditions + "}";
  if (family == "fremo")
    return R"({"id": "fremo1", "model": "fremo", "vendor_id": "0x3a7d", "product_id": "0x0501", "bus": 73,
               "ports": [2], "serial": "DN500SIM00000073", "firmware": "GT303C0601DN00000001", )" +
           paper + "}";
  if (family == "brelo")
    return R"({"id": "brelo1", "model": "brelo", "vendor_id": "0x3a7d", "product_id": "0x0210", "bus": 73,
               "ports": [3], "serial": "DS2100000073", "firmware": "BR210A01", )" +
           paper + "}";
  return R"({"id": "cindra1", "model": "cindra", "vendor_id": "0x3a7d", "product_id": "0x0430", "bus": 73,
             "ports": [4], "serial": "CD0123456789AB", "firmware": "CDRA230801", )" +
         paper + "}";
}

class ScanEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = getenv("KX_TEST_ROOT");
    root_ = root ? root : "/tmp";
    folder_ = sane_test::fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    mkdir((root_ + "/sane.d").c_str(), 0755);
    sane_test::write_file(root_ + "/sane.d/dll.conf", "rysane\n");
    const char* data = getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    const std::string product = std::string(data) + "/DornellScan";
    mkdir(product.c_str(), 0755);
    mkdir((product + "/config").c_str(), 0755);
    sane_test::write_file(product + "/config/debug.cfg", "[language]\ncode-page=20127\n");
  }

  void set_scenario(const std::string& entry, const std::string& steps = "[]") {
    sane_test::write_file(folder_ + "scenario.json", R"({"devices": [)" + entry + R"(], "steps": )" + steps + "}");
  }

  // The environment that makes scanimage load our backend over the emulator.
  std::string environment(const std::string& time_scale) const {
    return "env SANE_CONFIG_DIR='" + root_ + "/sane.d' LD_LIBRARY_PATH='" + sane_test::program_folder() +
           "' KX_USB_BACKEND=sim KX_SIM_SCENARIO='" + folder_ + "scenario.json' KX_SIM_CONTROL='" +
           control_socket() + "' KX_TIME_SCALE=" + time_scale + " LANG=C" + sanitizer_preload;
  }
  // Short, whatever the checkout folder: a socket's path has room for about a
  // hundred characters.
  std::string control_socket() const {
    const char* sockets = getenv("KX_TEST_SOCKETS");
    return (sockets ? std::string(sockets) : root_) + "/ctl";
  }

  // A shell command line in the test's folder, stdout and stderr together.
  result shell(const std::string& command) const {
    result r;
    FILE* p = popen(("cd '" + folder_ + "' && { " + command + "; } 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) r.output.append(buffer, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
  }

  // Time scaled so that a loaded machine still meets the devices' idle limits.
  result scanimage(const std::string& args, const std::string& time_scale = "0.1") const {
    return shell(environment(time_scale) + " timeout 300 scanimage " + args);
  }

  // Pages p1.png... (or p1.pnm...) of a batch; each must carry the next side
  // of the next sheet (duplex), so no page is lost or repeated.
  int pages_in_order(const std::string& family, const std::string& extension = "png") const {
    int pages = 0;
    for (;; ++pages) {
      const std::string bytes =
          sane_test::read_file(folder_ + "p" + std::to_string(pages + 1) + "." + extension);
      if (bytes.empty()) break;
      const std::vector<uint8_t> encoded(bytes.begin(), bytes.end());
      int sheet = 0, side = 0;
      const bool found = family == "fremo"   ? kxsim::fremo::read_page_marker(encoded, sheet, side)
                         : family == "brelo" ? kxsim::brelo::read_page_marker(encoded, sheet, side)
                                             : kxsim::cindra::read_side_marker(encoded, sheet, side);
      EXPECT_TRUE(found) << family << " page " << pages + 1;
      EXPECT_EQ(sheet, pages / 2 + 1) << family << " page " << pages + 1;
      EXPECT_EQ(side, pages % 2) << family << " page " << pages + 1;
    }
    return pages;
  }

  std::string root_;
  std::string folder_;
};

TEST_F(ScanEnds, ABatchThatStopsEarlyEndsWithItsFailureAfterThePagesRead) {
  struct row {
    const char* name;
    const char* family;
    int sheets;
    const char* conditions;
    const char* steps;
    int code;             // scanimage's exit status: the SANE status of the end
    const char* message;  // scanimage's own line
    const char* told;     // the fault in the driver's words on stderr, if any
    int pages;            // -1: fewer than all
  } rows[] = {
      // Bulk reads failing for good in the middle of a batch: the sheets are
      // fed slowly enough (below) that even a quiet machine is still reading
      // the stack when they fail.
      {"stall", "fremo", 100, "[]", R"([{"at_ms": 20000, "command": "stall fremo1 0x86 always"}])", 9,
       "Error during device I/O", nullptr, -1},
      {"timeout_real", "fremo", 100, "[]", R"([{"at_ms": 20000, "command": "timeout_real fremo1 0x86 always"}])",
       9, "Error during device I/O", nullptr, -1},
      // Two failed reads the device answers again later lose nothing.
      {"passing time-outs", "fremo", 4, "[]", R"([{"at_ms": 0, "command": "timeout_real fremo1 0x86 2"}])", 0,
       "Document feeder out of documents", nullptr, 8},
      {"unknown size", "fremo", 4, R"([{"sheet": 2, "event": "size_unknown"}])", "[]", 9,
       "Error during device I/O", "rysane: Data damaged", 2},
      {"device time-out", "fremo", 4, R"([{"sheet": 2, "event": "device_timeout"}])", "[]", 9,
       "Error during device I/O", nullptr, 2},
      {"double feed", "fremo", 4, R"([{"sheet": 2, "event": "double_feed"}])", "[]", 6, "Document feeder jammed",
       nullptr, 2},
      {"feed failure", "fremo", 4, R"([{"sheet": 2, "event": "feeding"}])", "[]", 9, "Error during device I/O",
       "rysane: Paper feed failed", 2},
      {"stopped 201", "brelo", 4, R"([{"sheet": 3, "event": "state", "state": 201}])", "[]", 9,
       "Error during device I/O", "rysane: Scanning stopped", 4},
      {"stopped -2", "brelo", 4, R"([{"sheet": 3, "event": "state", "state": -2}])", "[]", 9,
       "Error during device I/O", "rysane: Scanning stopped", 4},
      {"state 24", "cindra", 4, R"([{"sheet": 3, "event": "state:24"}])", "[]", 9, "Error during device I/O",
       "rysane: The device is in an unknown state", 4},
      {"double feed", "cindra", 4, R"([{"sheet": 3, "event": "double_feed"}])", "[]", 6,
       "Document feeder jammed", nullptr, 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.family) + " " + r.name);
    shell("rm -f p*.pnm");
    // Small pages written as they come: what ends the batch does not depend
    // on the page's size or file format, and a sanitizer build pays for
    // every pixel the emulator draws and the driver handles. The long stacks
    // are fed at 30 ms a sheet: more than 3 s for the whole stack.
    const std::string pace = r.sheets > 50 ? R"("timing": {"feed_ms": 300}, )" : "";
    set_scenario(device(r.family, r.sheets, r.conditions, pace, "A6"), r.steps);
    // Cindra's loop polls the device against its own limits, which a shortened
    // clock on a loaded machine can run out: it scans at its own pace.
    const char* time_scale = std::string(r.family) == "cindra" ? "1" : "0.1";
    const result scan =
        scanimage("-d rysane --duplex=yes --resolution 100 --format=pnm --batch=p%d.pnm", time_scale);
    EXPECT_EQ(scan.code, r.code) << scan.output;
    EXPECT_TRUE(contains(scan.output, std::string("sane_start: ") + r.message)) << scan.output;
    if (r.told) {
      EXPECT_TRUE(contains(scan.output, std::string(r.told) + "\n")) << scan.output;
    }
    // Every fault is told once; a batch that ends well tells nothing.
    EXPECT_EQ(sane_test::told_faults(scan.output), r.code ? 1 : 0) << scan.output;
    const int pages = pages_in_order(r.family, "pnm");
    if (r.pages >= 0) {
      EXPECT_EQ(pages, r.pages) << scan.output;
    } else {
      EXPECT_LT(pages, 2 * r.sheets) << scan.output;
    }
    EXPECT_TRUE(contains(scan.output, batch_end(pages)))
        << scan.output;
  }
}

TEST_F(ScanEnds, BreloPagesCarryTheResolutionTheyHave) {
  for (int dpi : {150, 300}) {
    SCOPED_TRACE(dpi);
    shell("rm -f p*.png");
    set_scenario(device("brelo", 1));
    const result scan =
        scanimage("-d rysane --duplex=no --resolution " + std::to_string(dpi) + " --format=png --batch=p%d.png");
    ASSERT_EQ(scan.code, 0) << scan.output;
    const result size = shell("identify -units PixelsPerInch -format '%w %h %x' p1.png");
    int width = 0, height = 0;
    double density = 0;
    ASSERT_EQ(sscanf(size.output.c_str(), "%d %d %lf", &width, &height, &density), 3) << size.output;
    // PNG keeps dots per metre.
    EXPECT_NEAR(density, dpi, 0.5);
    // An A4 sheet measures A4 at the resolution it is labelled with.
    EXPECT_NEAR(width * 25.4 / dpi, 210.0, 3.0) << size.output;
    EXPECT_NEAR(height * 25.4 / dpi, 297.0, 3.0) << size.output;
    int sheet = 0, side = 0;
    const std::string bytes = sane_test::read_file(folder_ + "p1.png");
    EXPECT_TRUE(kxsim::brelo::read_page_marker(std::vector<uint8_t>(bytes.begin(), bytes.end()), sheet, side));
    EXPECT_EQ(sheet, 1);
  }
}

TEST_F(ScanEnds, AnUnplugEndsACindraScanAtOnce) {
  // Sheets fed slowly enough that the scan still runs when the unplug comes
  // through the control socket. Pages read before the unplug are still
  // delivered, which a sanitizer build does several times slower: its clock
  // runs slower by as much, the device's idle limit with it.
  set_scenario(device("cindra", 20, "[]", R"("feed_ms": 500, )"));
  const std::string ctl = "'" + sane_test::program_folder() + "kxsim-ctl' '" + control_socket() + "'";
  const result r = shell("(" + environment(std::to_string(timing_slack)) +
                         " timeout 300 scanimage -d rysane --format=png --batch=p%d.png > scan.txt 2>&1;"
                         " echo $? > code.txt) & "
                         "for i in $(seq 1200); do [ -e p1.png ] && break; sleep 0.05; done; " +
                         ctl + " 'unplug cindra1 nodev'; start=$(date +%s.%N); wait; "
                         "echo took $(awk \"BEGIN { print $(date +%s.%N) - $start }\")");
  const std::string scan = sane_test::read_file(folder_ + "scan.txt");
  EXPECT_EQ(atoi(sane_test::read_file(folder_ + "code.txt").c_str()), 9) << r.output << scan;
  EXPECT_TRUE(contains(scan, "sane_start: Error during device I/O")) << scan;
  EXPECT_EQ(sane_test::told_faults(scan), 1) << scan;
  // A device that is gone is not polled until the idle limit.
  const size_t at = r.output.find("took ");
  ASSERT_NE(at, std::string::npos) << r.output;
  EXPECT_LT(atof(r.output.c_str() + at + 5), 20.0 * timing_slack) << r.output;
  const int pages = pages_in_order("cindra");
  EXPECT_GE(pages, 1);
  EXPECT_LT(pages, 40);
  EXPECT_TRUE(contains(scan, batch_end(pages))) << scan;
}

TEST_F(ScanEnds, ASecondProcessIsToldTheDeviceIsBusyAndTheFirstScansOn) {
  // The first scanimage holds the device while it waits at its prompt before
  // each page; the second opens the same emulated device meanwhile.
  const int sheets = 2;
  set_scenario(device("fremo", sheets, "[]", "", "A6"));
  const result r = shell(
      "mkfifo keys; (" + environment("0.1") +
      " timeout 300 scanimage -d rysane --duplex=yes --resolution 100 --format=pnm --batch=p%d.pnm --batch-prompt"
      " < keys > first.txt 2>&1; echo $? > first-code.txt) & "
      "exec 3> keys; "
      "for i in $(seq 2400); do grep -q 'Place document no. 1' first.txt && break; sleep 0.05; done; " +
      environment("0.1") + " timeout 300 scanimage -d rysane --format=png -o second.png; echo second=$?; "
      "printf '\\n\\n\\n\\n\\n\\n' >&3; exec 3>&-; wait");
  EXPECT_TRUE(contains(r.output, "scanimage: open of device rysane failed: Device busy")) << r.output;
  EXPECT_EQ(sane_test::told_faults(r.output), 1) << r.output;
  EXPECT_FALSE(contains(r.output, "second=0")) << r.output;
  EXPECT_TRUE(sane_test::read_file(folder_ + "second.png").empty());

  const std::string first = sane_test::read_file(folder_ + "first.txt");
  EXPECT_EQ(atoi(sane_test::read_file(folder_ + "first-code.txt").c_str()), 0) << first;
  EXPECT_EQ(pages_in_order("fremo", "pnm"), 2 * sheets) << first;
  EXPECT_TRUE(contains(first, batch_end(2 * sheets))) << first;
}

TEST_F(ScanEnds, AScanAfterACancelGetsNoPageOfTheCancelledOne) {
  // scanimage cancels on its first SIGINT and scans on at its next prompt: the
  // batch is cancelled after page 1 (the front of sheet 1; its back is read
  // already), then started again. Sheets are fed in real time, slowly enough
  // that the stack is not empty when the cancel comes. The signal goes to
  // scanimage itself: timeout passes a SIGINT on to its child and again to its
  // process group, and a second one arriving apart makes scanimage abort.
  // The keys follow the signal at once: scanimage takes it before its prompt
  // returns, which under ThreadSanitizer's runtime is not before a key comes.
  const int sheets = 8;
  set_scenario(device("fremo", sheets, "[]", R"("timing": {"feed_ms": 2000}, )", "A6"));
  const std::string wait_for = "for i in $(seq 2400); do grep -q \"$0\" scan.txt && break; sleep 0.05; done";
  const result r = shell(
      "mkfifo keys; (" + environment("1") +
      " timeout 300 scanimage -d rysane --duplex=yes --resolution 100 --format=pnm --batch=p%d.pnm --batch-prompt"
      " < keys > scan.txt 2>&1 & echo $! > pid; wait $!; echo $? > code.txt) & "
      "exec 3> keys; "
      "sh -c '" + wait_for + "' 'Place document no. 1'; echo >&3; "
      "sh -c '" + wait_for + "' 'Place document no. 2'; pkill -INT -x -P $(cat pid) scanimage; "
      "yes '' | head -n 40 >&3; exec 3>&-; wait");
  const std::string scan = sane_test::read_file(folder_ + "scan.txt");
  EXPECT_EQ(atoi(sane_test::read_file(folder_ + "code.txt").c_str()), 0) << r.output << scan;
  const size_t cancel = scan.find("trying to stop scanner");
  ASSERT_NE(cancel, std::string::npos) << scan;
  EXPECT_LT(cancel, scan.find("Scanning page 2")) << "the cancel came at the prompt\n" << scan;

  std::vector<std::pair<int, int>> read;  // sheet and side of p1.png, p2.png...
  for (;;) {
    const std::string bytes = sane_test::read_file(folder_ + "p" + std::to_string(read.size() + 1) + ".pnm");
    if (bytes.empty()) break;
    int sheet = 0, side = 0;
    EXPECT_TRUE(kxsim::fremo::read_page_marker(std::vector<uint8_t>(bytes.begin(), bytes.end()), sheet, side));
    read.emplace_back(sheet, side);
  }
  ASSERT_GE(read.size(), 3u) << "a sheet scanned after the cancel\n" << scan;
  EXPECT_EQ(read[0], std::make_pair(1, 0));
  // After the cancel: whole sheets fed by the new scan, in order, to the last
  // one; never the back of sheet 1 nor anything else the cancelled scan read.
  const int first = read[1].first;
  EXPECT_GT(first, 1) << scan;
  for (size_t i = 1; i < read.size(); ++i)
    EXPECT_EQ(read[i], std::make_pair(first + int(i - 1) / 2, int(i - 1) % 2)) << "page " << i + 1 << "\n" << scan;
  EXPECT_EQ(read.back(), std::make_pair(sheets, 1)) << scan;
  EXPECT_TRUE(contains(scan, batch_end(read.size()))) << scan;
}

TEST_F(ScanEnds, APlainFrontendSetsOnlyValuesTheDeviceHonours) {
  set_scenario(device("fremo", 1));
  // Texts outside the list, also the same mode in the driver's other language.
  for (const char* mode : {"bogus", "24位彩色"}) {
    const result r = scanimage(std::string("-d rysane --mode '") + mode + "' -n");
    EXPECT_NE(r.code, 0) << mode;
    EXPECT_TRUE(contains(r.output, "setting of option --mode failed (Invalid argument)")) << r.output;
  }
  EXPECT_EQ(scanimage("-d rysane --mode 'Black and white' -n").code, 0);

  const result listed = scanimage("-d rysane -A --scan-mode 'Scan a set number of sheets'");
  EXPECT_TRUE(contains(listed.output, "--scan-count auto|1..32767")) << listed.output;

  // An empty area is refused before any sheet is fed.
  const result empty = scanimage("-d rysane --paper A4 --is-custom-area=yes -l 50 -t 10 -x 0 -y 100 --format=png -o e.png");
  EXPECT_NE(empty.code, 0);
  EXPECT_TRUE(contains(empty.output, "sane_start: Invalid argument")) << empty.output;
  EXPECT_TRUE(contains(empty.output, "rysane: the custom scan area is empty")) << empty.output;
  EXPECT_EQ(sane_test::told_faults(empty.output), 1) << empty.output;
  const result whole = scanimage("-d rysane --format=png -o whole.png");
  EXPECT_EQ(whole.code, 0) << whole.output;
  int sheet = 0, side = 0;
  const std::string bytes = sane_test::read_file(folder_ + "whole.png");
  EXPECT_TRUE(kxsim::fremo::read_page_marker(std::vector<uint8_t>(bytes.begin(), bytes.end()), sheet, side));
  EXPECT_EQ(sheet, 1) << "the refused scan fed no sheet";

  // The page size reads in millimetres whatever the paper.
  const result original = scanimage("-d rysane -A --paper 'Match original size'");
  EXPECT_TRUE(contains(original.output, "--page-width auto|0..420mm (in steps of 1) [297]")) << original.output;
  EXPECT_TRUE(contains(original.output, "--page-height auto|0..420mm (in steps of 1) [420]")) << original.output;
}

TEST_F(ScanEnds, TheEmulatorAndTheBackEndTellWhatIsWrong) {
  struct row {
    const char* paper;
    const char* reason;
  } rows[] = {{R"("size": "A9", "sheets": 2)", "unknown size A9"},
              {R"("sheets": -1)", "bad sheet count"},
              {R"("sheets": 2, "conditions": [{"sheet": 3, "event": "jam"}])", "condition for a missing sheet"}};
  for (const row& r : rows) {
    set_scenario(R"({"id": "fremo1", "model": "fremo", "vendor_id": "0x3a7d", "product_id": "0x0501", "paper": {)" +
                 std::string(r.paper) + "}}");
    const result listed = scanimage("-L");
    EXPECT_TRUE(contains(listed.output, "kxsim: scenario")) << listed.output;
    EXPECT_TRUE(contains(listed.output, r.reason)) << listed.output;
    EXPECT_TRUE(contains(listed.output, "No scanners were identified")) << listed.output;
  }
  const result unknown = shell(environment("0.1") + " KX_USB_BACKEND=bogus scanimage -L");
  const std::string line = "unknown KX_USB_BACKEND 'bogus'";
  const size_t first = unknown.output.find(line);
  ASSERT_NE(first, std::string::npos) << unknown.output;
  EXPECT_EQ(unknown.output.find(line, first + 1), std::string::npos) << unknown.output;
}

}  // namespace
