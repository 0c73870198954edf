// The data source over the scripted fake SANE library, through our manager:
// binding failures, open retries, strip sizes, the DIB layout, close
// requests, image information after the scan, file moves, and the dog-ear
// scale and device text over options no emulated device has.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "container_reader.h"
#include "fake_sane/fake_script.h"
#include "sane_invoker.h"
#include "source_device.h"
#include "page_images.h"
#include "twain_session.h"

namespace {

using namespace ds_test;

// Sends TWAIN triplets through the manager to the data source while a scripted scanner library
// plays the device, then compares the answers with the script's values and counters. The library
// is loaded first, so the test and the source work on one script record. SetUp puts the script
// back and opens the manager; a test then changes the script, opens the source, enables it and
// transfers. Options and answers that matter at opening have to be set before open(), and pages
// before enable(). Writes to the script take its lock, because the source and its scan thread use
// the record too.
const std::string fake_folder = FAKE_SANE_FOLDER;

// The fake, loaded first so that the test shares its script with the source.
fake_script& script() {
  // Loaded once and never closed, so the record keeps its address for the whole run.
  static fake_script* s = [] {
    // A later dlopen of the same file gives the library already loaded, not a second copy with its
    // own script. RTLD_LOCAL keeps its exports out of the global scope, hence the lookup by dlsym.
    void* module = dlopen((fake_folder + "/libsane-rysane.so.1").c_str(), RTLD_NOW | RTLD_LOCAL);
    auto get = module ? reinterpret_cast<fake_script* (*)()>(dlsym(module, "fake_sane_script")) : nullptr;
    return get ? get() : nullptr;
  }();
  return *s;
}

// Captures what the source writes to stderr (its message box).
class stderr_capture {
 public:
  stderr_capture() : path_(test_root() + "/stderr.txt") {
    fflush(stderr);
    // Works on descriptor 2 and not on the stream, so that output of the loaded libraries is
    // caught as well. The flush before it sends earlier text to the old target.
    saved_ = dup(2);
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 now keeps the file open, so fd itself can be closed.
    dup2(fd, 2);
    close(fd);
  }
  std::string text() {
    fflush(stderr);
    return read_file(path_);
  }
  // The flush comes first so that buffered text still lands in the file and not on the restored
  // stderr.
  ~stderr_capture() {
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }

 private:
  std::string path_;
  int saved_;
};

// Holds the manager session and the helpers for capabilities and options. The script is shared by
// all tests of the run, while the session is new for each.
class FakeStack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(&script(), nullptr);
    prepare_environment("", fake_folder);
    fake_script& f = script();
    {
      // The script outlives a test, so the answers an earlier one changed are set again before the
      // manager is opened.
      std::lock_guard<std::mutex> l(f.lock);
      f.initialize_result = 0;
      f.not_found_answers = 0;
      f.open_status = 0;
      f.scan_status = 0;
      f.ui_setting_result = true;
      f.ui_supported = true;
      // The default is a single colour page of 64 x 32 at 200 dpi, held in memory.
      f.pages = {{64, 32, 3, 8, 200, false}};
      f.temp_folder = test_root();
      f.options.clear();
    }
    // Outside the block above, because reset_counts takes the same mutex, which is not recursive.
    f.reset_counts();
    ASSERT_TRUE(s.loaded());
    ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
  }
  // A failed ASSERT in a helper leaves only the helper; the test itself goes on after it.
  void open() { ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status(); }
  // The library copies the list when a scan starts, so a change reaches the next scan and not the
  // running one.
  void set_pages(std::vector<fake_page_spec> pages) {
    std::lock_guard<std::mutex> l(script().lock);
    script().pages = std::move(pages);
  }
  // A capability triplet with a one-value of the application's own (none for
  // the reads); the source's answer read by byte offsets.
  struct answer {
    TW_UINT16 rc = 0;
    TW_UINT16 cc = 0;
    container value;
  };
  // Sends one capability message and collects return code, condition code and container. With
  // item_type 0 no container is sent, as the reading messages need.
  answer cap(TW_UINT16 id, TW_UINT16 msg, TW_UINT16 item_type = 0, TW_UINT32 item = 0) {
    TW_ENTRYPOINT e{};
    e.Size = sizeof(e);
    // Gets the manager's memory functions, since a container passes between application and source
    // and must be a handle both can lock and free.
    s.manager(DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &e);
    TW_HANDLE mine = nullptr;
    if (item_type != 0) {
      mine = e.DSM_MemAllocate(sizeof(TW_ONEVALUE));
      auto* one = static_cast<TW_ONEVALUE*>(locked(mine));
      one->ItemType = item_type;
      one->Item = item;
    }
    TW_CAPABILITY c{id, TWON_ONEVALUE, mine};
    answer a;
    a.rc = s.call(DG_CONTROL, DAT_CAPABILITY, msg, &c);
    // Asked right after the call, because the condition code belongs to the latest triplet.
    a.cc = s.status();
    // Read before the handles below are freed.
    a.value = read_container(c);
    // The source may have put a handle of its own in the record. It is freed only when it differs
    // from ours, so neither handle leaks or is freed twice.
    if (c.hContainer != mine) e.DSM_MemFree(c.hContainer);
    if (mine) e.DSM_MemFree(mine);
    return a;
  }
  void offer(const std::string& name, fake_option option) {
    std::lock_guard<std::mutex> l(script().lock);
    script().options[name] = option;
  }
  float current_of(const std::string& name) {
    std::lock_guard<std::mutex> l(script().lock);
    // The lookup by [] would create a missing option and so offer it; use this only for names that
    // were offered before.
    return script().options[name].values[0];
  }
  void put_current(const std::string& name, float value) {
    std::lock_guard<std::mutex> l(script().lock);
    // Writes the script directly and not through the library's set_value, so neither the source
    // nor a refusing option has a say.
    script().options[name].values[0] = value;
  }
  session s;
};

TEST_F(FakeStack, WithoutDriverPathTheOpenFailsWithTheKeyInTheMessageAndLoadsNothing) {
  // Removes the value that tells the source where the scanner library is.
  kx::registry::delete_value(std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kx::edition::registry_key, "DriverPath64");
  // With no display the box is a line on stderr.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
  // Constructed before the open, since the message is written while the open fails.
  stderr_capture err;
  TW_IDENTITY source{};
  EXPECT_EQ(s.manager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_FAILURE);
  EXPECT_EQ(s.manager_status(), TWCC_BUMMER);
  EXPECT_NE(err.text().find(std::string("Load scanner driver failed: Software\\") + kx::edition::registry_key +
                            "\\DriverPath64: \n"),
            std::string::npos)
      << err.text();
  // No initialize call reached the library, although this process has it loaded.
  EXPECT_EQ(script().initialize_calls, 0);
}

TEST_F(FakeStack, AnOpenWaitsForTheDeviceAndGivesUpAfterAHundredTries) {
  {
    std::lock_guard<std::mutex> l(script().lock);
    script().not_found_answers = 3;  // the first call and the next two
  }
  open();
  // Three refusals and the call that succeeds. The log counts only the repetitions, hence 3 in the
  // line below.
  EXPECT_EQ(script().open_calls, 4);
  EXPECT_TRUE(script().logged("Driver is not ready, we wait ... \r\n"));
  EXPECT_TRUE(script().logged("OpenDS: wait and try 3 times.\r\n"));
  ASSERT_EQ(s.close_source(), TWRC_SUCCESS);
  EXPECT_EQ(script().uninitialize_calls, 1) << "the last close unbinds";

  // From here on the counters show the second open alone.
  script().reset_counts();
  {
    std::lock_guard<std::mutex> l(script().lock);
    // More than the source will ever try, so it has to give up by itself.
    script().not_found_answers = 1000;
  }
  TW_IDENTITY source{};
  EXPECT_EQ(s.manager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_FAILURE);
  EXPECT_EQ(s.manager_status(), TWCC_CHECKDEVICEONLINE);
  // The first call and a hundred repetitions.
  EXPECT_EQ(script().open_calls, 101);
  EXPECT_EQ(script().open_calls_showing_error, 1) << "only the last attempt shows the library's box";
  EXPECT_TRUE(script().logged("OpenDS: wait and try 101 times.\r\n"));
  char line[64];
  // 56832 is 0xDE00, the not-found answer, in decimal. The mask keeps the device id to four
  // hexadecimal digits.
  snprintf(line, sizeof(line), "OpenDS(%04x) error: 56832\r\n", kx::edition::source_device_id & 0xFFFF);
  EXPECT_TRUE(script().logged(line));

  script().reset_counts();
  {
    std::lock_guard<std::mutex> l(script().lock);
    // The remaining not-found answers must go, because the library gives them before it looks at
    // open_status.
    script().not_found_answers = 0;
    script().open_status = SCANNER_ERR_OPENED_BY_OTHER_PROCESS;
  }
  EXPECT_EQ(s.manager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_FAILURE);
  EXPECT_EQ(s.manager_status(), TWCC_MAXCONNECTIONS);
  // One call only: a status other than not found is not worth a repetition.
  EXPECT_EQ(script().open_calls, 1);
}

// A row of this page is 2000 bytes, so a buffer of 200000 bytes takes exactly 100 rows and the
// 3000 rows need 30 strips.
TEST_F(FakeStack, MemoryStripsOfAGrayPageComeInWholeRowsAndRestartAfterATooSmallBuffer) {
  set_pages({{2000, 3000, 1, 8, 300, false}});
  open();
  ASSERT_EQ(s.set_cap<TW_UINT16>(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS);
  std::vector<uint8_t> buffer(200000);
  TW_IMAGEMEMXFER xfer{};
  // One byte short of a single row, so not even one row fits and the request is refused.
  xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, 1999, buffer.data()};
  EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_FAILURE);
  EXPECT_EQ(s.status(), TWCC_BADVALUE);
  std::vector<uint8_t> rows;
  int strips = 0;
  for (TW_UINT16 rc = TWRC_SUCCESS; rc == TWRC_SUCCESS; ++strips) {
    // Cleared for each strip, so that no value of the previous answer can pass for a new one.
    xfer = TW_IMAGEMEMXFER{};
    xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, 200000, buffer.data()};
    rc = s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    ASSERT_TRUE(rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) << rc;
    // The unary plus hands the macro a copy of the value instead of a reference to a member of a
    // packed TWAIN record.
    EXPECT_EQ(+xfer.BytesPerRow, 2000u);
    EXPECT_EQ(+xfer.Rows, 100u);
    // The first strip has to start at row 0, which shows that the refused request used up nothing.
    EXPECT_EQ(+xfer.YOffset, static_cast<TW_UINT32>(strips) * 100);
    // Holds in both directions: strip 29, the last, must report the end and no earlier one may.
    EXPECT_EQ(rc == TWRC_XFERDONE, strips == 29);
    rows.insert(rows.end(), buffer.begin(), buffer.begin() + xfer.BytesWritten);
  }
  EXPECT_EQ(strips, 30);
  const page p = from_rows(rows, 2000, 3000, 1, 2000);
  // A wrong size makes same false at once, and the loops below then never index outside the
  // pixels.
  bool same = p.pixels.size() == 2000u * 3000u;
  // Samples 7 rows and 7 columns, the last being row 2994 and column 1998, instead of comparing
  // six million pixels.
  for (int y = 0; same && y < 3000; y += 499)
    for (int x = 0; x < 2000; x += 333) same = same && p.pixels[y * 2000 + x] == static_cast<uint8_t>(y * 7 + x);
  EXPECT_TRUE(same) << "rows out of place";
}

TEST_F(FakeStack, ANativeTransferIsThePackedDibWithItsTailUnwritten) {
  // An odd width on purpose: 1001 x 3 = 3003 bytes, padded to 3004, so a source that forgot the
  // padding would shift the rows.
  set_pages({{1001, 5, 3, 8, 300, false}});
  open();
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS);
  TW_IMAGEINFO info{};
  ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(+info.XResolution.Whole, 300);
  EXPECT_EQ(+info.BitsPerPixel, 24);
  EXPECT_EQ(+info.PixelType, TWPT_RGB);
  TW_HANDLE h = nullptr;
  // One call delivers the whole image, so the answer is already the end of the transfer.
  ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h), TWRC_XFERDONE);
  const auto* dib = static_cast<const uint8_t*>(locked(h));
  BITMAPINFOHEADER header;
  // Copied out of the block, so the header is read without relying on how the block is aligned.
  memcpy(&header, dib, sizeof(header));
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 1001);
  EXPECT_EQ(header.biHeight, 5);
  // The padding counts: 3004 x 5 = 15020 bytes.
  EXPECT_EQ(header.biSizeImage, 3004u * 5);
  // The bottom row first; the fake's row y holds (y * 7 + x) at byte x.
  EXPECT_EQ(dib[40], static_cast<uint8_t>(4 * 7));
  // The fifth stored row is the page's top row, y = 0, whose byte 1 has the value 0 * 7 + 1.
  EXPECT_EQ(dib[40 + 3004 * 4 + 1], static_cast<uint8_t>(1));
  // Fourteen bytes is the size of a BMP file header, which a DIB does not carry; that much room
  // behind the pixels must read 0.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(dib[40 + 3004 * 5 + i], 0) << "tail byte " << i;
  s.free_handle(h);
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(+pending.Count, 0);
  // The library is told of the finished page exactly once.
  EXPECT_EQ(script().transferred, 1);
}

// First a reset with three pages scripted and none transferred, then a scan of one page whose
// information is asked for again after its transfer has ended.
TEST_F(FakeStack, ImageInformationAfterTheLastPageAndAResetInTheMiddleOfAScan) {
  set_pages({{64, 32, 1, 8, 200, false}, {64, 32, 1, 8, 200, false}, {64, 32, 1, 8, 200, false}});
  open();
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS);
  TW_PENDINGXFERS pending{};
  // The reset drops all waiting pages at once, so the count goes straight to 0 and not down by
  // one.
  ASSERT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(+pending.Count, 0);
  // Back in Enabled: no transfer is allowed.
  TW_HANDLE h = nullptr;
  EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h), TWRC_FAILURE);
  EXPECT_EQ(s.disable(), TWRC_SUCCESS);

  // A one-bit page this time, so the information must change from gray to black and white with the
  // new scan.
  set_pages({{64, 32, 1, 1, 200, false}});
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS);
  TW_IMAGEINFO info{};
  ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(+info.PixelType, TWPT_BW);
  EXPECT_EQ(+info.BitsPerPixel, 1);
  ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h), TWRC_XFERDONE);
  s.free_handle(h);
  // The scan has ended once the count reaches 0.
  ASSERT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  ASSERT_EQ(+pending.Count, 0);
  ASSERT_TRUE(s.events.wait_for(MSG_XFERREADY));
  // A value the page cannot supply, its height being 32, so any write to the record would show.
  info.ImageLength = 77;
  // The return code stays TWRC_SUCCESS here; the condition code read next is what tells that there
  // was no page.
  EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(s.status(), TWCC_BUMMER);
  EXPECT_EQ(+info.ImageLength, 77) << "a refused triplet leaves the record";
}

// Closing the settings window must lead to one close request, sent at once or after a delay
// depending on the debug file, and to none when the source is disabled and enabled again before
// the delay is over.
TEST_F(FakeStack, CloseRequestsByMode) {
  struct mode_case {
    const char* twain_app;
    bool reenable;          // disable and enable again right after the window closed
    size_t requests;        // close requests within two seconds
    const char* log_line;
  } cases[] = {
      {"notify-close=1\n", false, 1, "close setting ui and notify close immediately.\r\n"},
      {"", false, 1, "Trigger notifyCloseCancel in custom thread!\r\n"},
      {"", true, 0, "Good! Trigger notifyCloseCancel in eventProcess ^_^\r\n"},
  };
  for (const mode_case& c : cases) {
    // Written before the open, so that the new session reads the switches of this case.
    write_debug_cfg(c.twain_app);
    script().reset_counts();
    open();
    // Events of the previous case must not enter the count below.
    s.events.clear();
    ASSERT_EQ(s.enable(true), TWRC_SUCCESS);
    EXPECT_EQ(script().ui_setting_calls, 1);
    // Taken before the event is sent, so the measured time cannot come out shorter than the real
    // delay.
    const auto closed = std::chrono::steady_clock::now();
    // Sent from another thread, as the library's window would. The join means that the source's
    // callback has returned before the test goes on.
    std::thread window([] { script().send_event(SCANNER_EVENT_UI_CLOSE_SETTING); });
    window.join();
    if (c.reenable) {
      // Done straight after the event, while the delayed request is still pending.
      EXPECT_EQ(s.disable(), TWRC_SUCCESS);
      EXPECT_EQ(s.enable(true), TWRC_SUCCESS);
    }
    if (c.requests) {
      ASSERT_TRUE(s.events.wait_for(MSG_CLOSEDSREQ, std::chrono::seconds(30))) << c.twain_app;
      const auto after = std::chrono::steady_clock::now() - closed;
      // Only the empty file has the delay; with notify-close=1 the request may come at any moment.
      if (std::string(c.twain_app).empty()) {
        EXPECT_GE(after, std::chrono::milliseconds(900));
      }
    }
    // The close joins the request thread, so every request has been sent by then.
    EXPECT_EQ(s.disable(), TWRC_SUCCESS);
    ASSERT_EQ(s.close_source(), TWRC_SUCCESS);
    // Counted after the close, so a second or late request would be found too.
    EXPECT_EQ(s.events.count(MSG_CLOSEDSREQ), c.requests) << c.twain_app;
    EXPECT_TRUE(script().logged(c.log_line)) << c.log_line;
  }
}

// Writes a debug file for each row and reads the resulting modes from the lines that the open
// logs. A double-check of 0 ends up as 1, like a missing one, while 3 is kept.
TEST_F(FakeStack, DebugSwitchesByTheTable) {
  // The host program here is none of the two whose names change the defaults.
  const struct {
    const char* twain_app;
    int double_check;
    int no_bitdepth;
  } rows[] = {
      {"", 1, 0},
      {"double-check=3\n", 3, 0},
      {"double-check=0\n", 1, 0},
      {"no-bitdepth=2\n", 1, 2},
      {"no-bitdepth=abc\n", 1, 0},
      {"double-check=x1\nno-bitdepth=1\n", 1, 1},  // a text that is no number reads 0: the host decides
  };
  for (const auto& r : rows) {
    write_debug_cfg(r.twain_app);
    // Clears the log, so that a line of the previous row cannot satisfy this one.
    script().reset_counts();
    open();
    EXPECT_TRUE(script().logged("Double check mode = " + std::to_string(r.double_check) + "\r\n")) << r.twain_app;
    EXPECT_TRUE(script().logged("BitDepth protocol disabled = " + std::to_string(r.no_bitdepth) + "\r\n"))
        << r.twain_app;
    ASSERT_EQ(s.close_source(), TWRC_SUCCESS);
  }
}

TEST_F(FakeStack, CustomDataRoundTripAndABlockWithoutItsEnd) {
  {
    std::lock_guard<std::mutex> l(script().lock);
    // A text of 19 bytes, so the library asks for 19 + 4 = 23.
    script().custom_data = "[scheme]\nname=mine\n";
  }
  open();
  TW_CUSTOMDSDATA data{};
  ASSERT_EQ(s.call(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GET, &data), TWRC_SUCCESS);
  ASSERT_NE(+data.hData, nullptr);
  // The block keeps the length the library asked for, not that of the text, so the NUL lies inside
  // it.
  EXPECT_EQ(+data.InfoLength, script().custom_data.size() + 4);
  EXPECT_STREQ(static_cast<char*>(locked(data.hData)), script().custom_data.c_str());
  // The block goes back as it was received; the text must end at its NUL and not at InfoLength.
  ASSERT_EQ(s.call(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &data), TWRC_SUCCESS);
  EXPECT_EQ(script().custom_data_set, script().custom_data);
  // InfoLength bytes and no NUL among them: only those bytes are taken.
  memset(locked(data.hData), 'x', data.InfoLength);
  data.InfoLength = 5;
  ASSERT_EQ(s.call(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &data), TWRC_SUCCESS);
  EXPECT_EQ(script().custom_data_set, "xxxxx");
  s.free_handle(data.hData);
  // Without a handle there is no data to take, which is refused as a bad value.
  data.hData = nullptr;
  EXPECT_EQ(s.call(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &data), TWRC_FAILURE);
  EXPECT_EQ(s.status(), TWCC_BADVALUE);
}

TEST_F(FakeStack, AFileMoveThatFailsKeepsThePageAndAUsersSrcFileIsNeverTouched) {
  // The page's temporary file on another filesystem than the target when /dev/shm exists.
  struct stat shm {};
  // A rename cannot cross filesystems, so with /dev/shm the source has to get the page to its
  // target by another way.
  const std::string temp = stat("/dev/shm", &shm) == 0 ? "/dev/shm" : test_root();
  {
    std::lock_guard<std::mutex> l(script().lock);
    script().temp_folder = temp;
    // The last field makes the library write this page to a file of its own.
    script().pages = {{40, 20, 3, 8, 200, true}};
  }
  open();
  ASSERT_EQ(s.set_cap<TW_UINT16>(ICAP_XFERMECH, TWTY_UINT16, TWSX_FILE), TWRC_SUCCESS);
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS);
  TW_SETUPFILEXFER setup{};
  // The folder does not exist, so the target cannot be created.
  strcpy(setup.FileName, (test_root() + "/missing/page.bmp").c_str());
  setup.Format = TWFF_BMP;
  ASSERT_EQ(s.call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
  EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_FAILURE);
  EXPECT_EQ(s.status(), TWCC_FILEWRITEERROR);
  // The page was not reported as transferred, and the second attempt below still finds it without
  // a new scan.
  EXPECT_EQ(script().transferred, 0);

  const std::string target = test_root() + "/page.bmp";
  // A user's file that happens to have the target's name with .src added; its content is compared
  // after the move.
  write_file(target + ".src", "mine");
  strcpy(setup.FileName, target.c_str());
  ASSERT_EQ(s.call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
  EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE) << s.status();
  // Decoding the target shows that a whole image arrived and not just a file of that name.
  const page p = from_bmp_file(read_file(target));
  EXPECT_EQ(p.width, 40);
  EXPECT_EQ(p.height, 20);
  EXPECT_EQ(read_file(target + ".src"), "mine");
  TW_PENDINGXFERS pending{};
  // Ends the page. The library deletes a page's own file at the last release, which must not reach
  // the file at the target.
  ASSERT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  struct stat st {};
  EXPECT_EQ(stat(target.c_str(), &st), 0) << "the moved file went with the page";

  // A format the conversion cannot write is refused when it is named.
  setup.Format = TWFF_PNG;
  EXPECT_EQ(s.call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_FAILURE);
  EXPECT_EQ(s.status(), TWCC_BADVALUE);
}

TEST_F(FakeStack, EachOpenRegistersWhatItsOptionSetOffers) {
  // The fields are type, {current, default, minimum, maximum, step}, text and whether writes are
  // refused.
  offer("dog_ear_size", {2, {50, 50, 0, 100, 1}, "", false});
  offer("ex_8105", {4, {}, "DN500", false});
  // CAP_UICONTROLLABLE and CAP_INDICATORS go with the settings window.
  const std::vector<TW_UINT16> conditional = {0x8107, 0x8105, 0x100E, 0x100B};
  open();
  // The list and query_support are compared with the same ids, so the two ways of asking have to
  // agree.
  std::vector<double> listed = cap(CAP_SUPPORTEDCAPS, MSG_GET).value.items;
  for (TW_UINT16 id : conditional) {
    EXPECT_GT(s.query_support(id), 0) << std::hex << id;
    EXPECT_NE(std::find(listed.begin(), listed.end(), id), listed.end()) << std::hex << id;
  }
  ASSERT_EQ(s.close_source(), TWRC_SUCCESS);

  // Another option set: no dog-ear size, no device text, no settings window.
  {
    std::lock_guard<std::mutex> l(script().lock);
    // Changed while the source is closed: what it registers is settled by the next open.
    script().options.clear();
    script().ui_supported = false;
  }
  open();
  listed = cap(CAP_SUPPORTEDCAPS, MSG_GET).value.items;
  // The list must stay in order also when the conditional ids are left out.
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  for (TW_UINT16 id : conditional) {
    EXPECT_EQ(s.query_support(id), 0) << std::hex << id;
    EXPECT_EQ(std::find(listed.begin(), listed.end(), id), listed.end()) << std::hex << id;
    // Asking for the value directly is refused as well, as for an id that was never known.
    EXPECT_EQ(cap(id, MSG_GETCURRENT).cc, TWCC_CAPUNSUPPORTED) << std::hex << id;
  }
}

// The source shows the driver's 0.0 to 0.5 as 0 to 50 and divides by 100 on the way back.
TEST_F(FakeStack, HoleRangeInHundredthsMaximumSizeCropAndARefusedDeviceFlag) {
  offer("search_hole_range", {3, {0.1f, 0.1f, 0.0f, 0.5f, 0.01f}, "", false});
  offer("ex_max_size_crop", {1, {0, 0}, "", false});
  offer("ex_wait_scan", {1, {0, 0}, "", true});
  open();

  const answer range = cap(0x8092, MSG_GET);
  ASSERT_EQ(range.rc, TWRC_SUCCESS);
  EXPECT_EQ(range.value.type, TWON_RANGE);
  EXPECT_EQ(range.value.item_type, TWTY_UINT32);
  EXPECT_EQ(range.value.min, 0);
  EXPECT_EQ(range.value.max, 50);
  // 51 would be 0.51, just over the maximum. The scripted library checks no range, so the
  // unchanged value shows that the source refused it.
  const answer beyond = cap(0x8092, MSG_SET, TWTY_UINT32, 51);
  EXPECT_EQ(beyond.cc, TWCC_BADVALUE);
  EXPECT_FLOAT_EQ(current_of("search_hole_range"), 0.1f) << "refused before the driver is asked";
  EXPECT_EQ(cap(0x8092, MSG_SET, TWTY_UINT32, 20).rc, TWRC_SUCCESS);
  // 20 arrives as 0.2. These values have no exact binary form, hence the comparison with a
  // tolerance.
  EXPECT_FLOAT_EQ(current_of("search_hole_range"), 0.2f);
  EXPECT_EQ(cap(0x8092, MSG_GETCURRENT).value.items, std::vector<double>{20});

  ASSERT_EQ(cap(0x8106, MSG_SET, TWTY_BOOL, 1).rc, TWRC_SUCCESS);
  const answer crop = cap(0x8106, MSG_GETCURRENT);
  EXPECT_EQ(crop.value.item_type, TWTY_BOOL);
  EXPECT_EQ(crop.value.items, std::vector<double>{1});
  // The write changed the current value only, so the default still reads 0.
  EXPECT_EQ(cap(0x8106, MSG_GETDEFAULT).value.items, std::vector<double>{0}) << "the driver's default";

  // The option was offered as refusing, so the library answers the write with 1, which must come
  // out as a sequence error.
  const answer flag = cap(0x8111, MSG_SET, TWTY_INT32, 1);
  EXPECT_EQ(flag.rc, TWRC_FAILURE);
  EXPECT_EQ(flag.cc, TWCC_SEQERROR) << "a device flag the device refuses";
}

// The driver's range is stretched over 10 to 300: 50 of 100 becomes 10 + 50 * 290 / 100 = 155, and
// 155 goes back as (155 - 10) * 100 / 290 = 50.
TEST_F(FakeStack, TheDogEarScaleMapsADriverRangeOfZeroToAHundred) {
  offer("dog_ear_size", {2, {50, 50, 0, 100, 1}, "", false});
  open();
  for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT}) {
    const answer a = cap(0x8107, msg);
    ASSERT_EQ(a.rc, TWRC_SUCCESS) << msg;
    EXPECT_EQ(a.value.type, TWON_ONEVALUE);
    EXPECT_EQ(a.value.item_type, TWTY_UINT32);
    EXPECT_EQ(a.value.items, std::vector<double>{155}) << "the driver's 50 on the 10..300 scale, message " << msg;
  }
  const struct {
    TW_UINT32 sent;
    TW_UINT16 rc, cc;
    int32_t stored;  // 77 (the value before) when nothing may change
  } rows[] = {
      {10, TWRC_SUCCESS, TWCC_SUCCESS, 0},   {300, TWRC_SUCCESS, TWCC_SUCCESS, 100},
      {155, TWRC_SUCCESS, TWCC_SUCCESS, 50}, {9, TWRC_FAILURE, TWCC_BADVALUE, 77},
      {301, TWRC_FAILURE, TWCC_BADVALUE, 77},
  };
  for (const auto& r : rows) {
    // Set anew for each row, since 77 is none of the values a successful row stores; finding it
    // afterwards means that nothing was written.
    put_current("dog_ear_size", 77);
    const answer a = cap(0x8107, MSG_SET, TWTY_UINT32, r.sent);
    EXPECT_EQ(a.rc, r.rc) << r.sent;
    EXPECT_EQ(a.cc, r.cc) << r.sent;
    EXPECT_EQ(current_of("dog_ear_size"), r.stored) << r.sent;
  }
  // The current value is 77 from the last row, so the 50 below can only come from the reset.
  ASSERT_EQ(cap(0x8107, MSG_RESET).rc, TWRC_SUCCESS);
  EXPECT_EQ(current_of("dog_ear_size"), 50) << "the reset stores the driver's default";

  // A range of one value cannot be scaled: refused, nothing written.
  offer("dog_ear_size", {2, {7, 7, 7, 7, 1}, "", false});
  for (TW_UINT16 msg : {MSG_GETCURRENT, MSG_SET}) {
    // 100 lies within 10 to 300, so it is the driver's range and not the value sent that causes
    // the refusal.
    const answer a = cap(0x8107, msg, msg == MSG_SET ? TWTY_UINT32 : 0, 100);
    EXPECT_EQ(a.rc, TWRC_FAILURE) << msg;
    EXPECT_EQ(a.cc, TWCC_BADVALUE) << msg;
  }
  EXPECT_EQ(current_of("dog_ear_size"), 7);
}

// Texts around the 32-byte limit, each read back through five messages, which must all give the
// same answer.
TEST_F(FakeStack, TheDeviceTextOf8105IsCutToItsFirst32BytesForEveryMessage) {
  const std::string forty = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
  const std::string ascii31 = forty.substr(0, 31);
  offer("ex_8105", {4, {}, forty, false});
  open();
  // 13 is 1 + 4 + 8: get, get default and get current. Set and reset are not announced, although
  // the loop below shows that they are answered.
  EXPECT_EQ(s.query_support(0x8105), 13);
  const struct {
    const char* name;
    std::string device;
    std::string answered;
  } texts[] = {
      {"40 bytes", forty, forty.substr(0, 32)},
      {"a text that fits", "DN500", "DN500"},
      // A character across byte 32 is left out whole, never cut (UTF-8, not converted).
      {"a Chinese character from byte 32", ascii31 + "\xE4\xB8\xAD" + "x", ascii31},
      {"a two-byte character ending at byte 32", forty.substr(0, 30) + "\xC3\xA9" + "x",
       forty.substr(0, 30) + "\xC3\xA9"},
  };
  for (const auto& t : texts) {
    // Replaced while the source stays open, so the text has to be read from the library again and
    // not remembered from the open.
    offer("ex_8105", {4, {}, t.device, false});
    for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_SET, MSG_RESET}) {
      // The set sends an integer and still gets the text back. The scripted library refuses writes
      // to a text option, so a success cannot stem from an accepted write.
      const answer a = msg == MSG_SET ? cap(0x8105, msg, TWTY_INT32, 1) : cap(0x8105, msg);
      ASSERT_EQ(a.rc, TWRC_SUCCESS) << t.name << ", message " << msg;
      EXPECT_EQ(a.value.type, TWON_ONEVALUE);
      EXPECT_EQ(a.value.item_type, TWTY_STR255);
      // The three-byte character would fill bytes 32 to 34, so 31 bytes remain; the two-byte one
      // fills bytes 31 and 32 and stays whole.
      EXPECT_EQ(a.value.texts, std::vector<std::string>{t.answered}) << t.name << ", message " << msg;
    }
  }
}

}  // namespace
