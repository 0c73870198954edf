// How a scan ends for a TWAIN application, through our manager, the real
// source, SANE library and driver over the emulated scanners: a device fault
// in the middle of a batch reaches the application with its condition code
// and a close request after the pages read before it; a reset or a disable
// drops what is left of a batch; a page ended before it came is skipped, and
// a memory transfer is never given the same page twice.
#include <cstring>
#include <vector>

#include "brelo/page_image.h"
#include "cindra/sheet_image.h"
#include "page_images.h"
#include "twain_session.h"

namespace {

using namespace ds_test;

nlohmann::json faulty_device(int sheets, int at_sheet, const std::string& event) {
  nlohmann::json device = fremo_device(sheets, true);
  device["paper"]["conditions"] = {{{"sheet", at_sheet}, {"event", event}}};
  return device;
}

struct fault_case {
  const char* event;
  TW_UINT16 condition;
  TW_UINT16 mechanism;
  // Pages before the fault: both sides of sheets 1 and 2. An unplug after
  // sheet 3 loses what was still on its way from the device, on a busy
  // machine all of it.
  int least_pages = 4;
  int most_pages = 4;
};

std::ostream& operator<<(std::ostream& out, const fault_case& c) {
  return out << c.event << " mechanism " << c.mechanism;
}

class DeviceFaults : public ::testing::TestWithParam<fault_case> {
 protected:
  void SetUp() override {
    prepare_environment("");
    kxsim::reset();
    ASSERT_TRUE(s.loaded());
  }
  void TearDown() override {
    s.close_source();
    kxsim::reset();
  }

  // One transfer of the mechanism; its return code.
  TW_UINT16 transfer(TW_UINT16 mechanism, int page) {
    if (mechanism == TWSX_NATIVE) {
      TW_HANDLE h = nullptr;
      const TW_UINT16 rc = s.call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h);
      if (h) s.free_handle(h);
      return rc;
    }
    if (mechanism == TWSX_FILE) {
      TW_SETUPFILEXFER setup{};
      snprintf(setup.FileName, sizeof(setup.FileName), "%s/fault-page%d.bmp", test_root().c_str(), page);
      setup.Format = TWFF_BMP;
      EXPECT_EQ(s.call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
      return s.call(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
    }
    std::vector<uint8_t> buffer(1 << 20);
    for (;;) {
      TW_IMAGEMEMXFER xfer{};
      xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()), buffer.data()};
      const TW_UINT16 rc = s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
      if (rc != TWRC_SUCCESS) return rc;
    }
  }

  session s;
};

// Sheet 3 of 5 fails: the pages before it come, then the transfer or the
// end of transfer under way fails with the fault's condition code, the count
// drops to 0 and the source asks to be closed.
TEST_P(DeviceFaults, AFaultMidBatchFailsAfterThePagesBeforeItAndAsksToClose) {
  const fault_case c = GetParam();
  ASSERT_TRUE(kxsim::plug(faulty_device(5, 3, c.event)));
  ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
  ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  ASSERT_EQ(s.set_cap<TW_UINT16>(ICAP_XFERMECH, TWTY_UINT16, c.mechanism), TWRC_SUCCESS);
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS) << s.status();
  ASSERT_TRUE(s.events.wait_for(MSG_XFERREADY));

  int pages = 0;
  TW_UINT16 failed = 0;
  for (int guard = 0; guard < 10 && !failed; ++guard) {
    TW_IMAGEINFO info{};
    if (s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
      failed = s.status();
      break;
    }
    const TW_UINT16 rc = transfer(c.mechanism, pages + 1);
    if (rc != TWRC_XFERDONE) {
      failed = s.status();
      break;
    }
    ++pages;
    TW_PENDINGXFERS pending{};
    if (s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) {
      failed = s.status();
      EXPECT_EQ(pending.Count, 0);
      break;
    }
    ASSERT_NE(pending.Count, 0) << "the batch ended as if the feeder were empty after page " << pages;
  }
  EXPECT_GE(pages, c.least_pages);
  EXPECT_LE(pages, c.most_pages);
  EXPECT_EQ(failed, c.condition);
  EXPECT_TRUE(s.events.wait_for(MSG_CLOSEDSREQ, std::chrono::seconds(10)));
  // The application disables and closes as after any close request.
  EXPECT_EQ(s.disable(), TWRC_SUCCESS);
  EXPECT_EQ(s.close_source(), TWRC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(FaultsAndMechanisms, DeviceFaults,
                         ::testing::Values(fault_case{"jam", TWCC_PAPERJAM, TWSX_NATIVE},
                                           fault_case{"double_feed", TWCC_PAPERDOUBLEFEED, TWSX_NATIVE},
                                           fault_case{"unplug", TWCC_CHECKDEVICEONLINE, TWSX_NATIVE, 0, 6},
                                           fault_case{"cover_open", TWCC_OPERATIONERROR, TWSX_NATIVE},
                                           fault_case{"jam", TWCC_PAPERJAM, TWSX_MEMORY},
                                           fault_case{"jam", TWCC_PAPERJAM, TWSX_FILE}));

// Two sheets, four pages: the application ends the first transfer straight
// after the notice, before any page exists, and gets the three others; a
// memory transfer asked again after its last strip is refused, not the page
// once more.
TEST_F(DeviceFaults, AnEndBeforeThePageSkipsItAndAFinishedMemoryPageIsNotGivenAgain) {
  ASSERT_TRUE(kxsim::plug(fremo_device(2, true)));
  ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
  ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  ASSERT_EQ(s.set_cap<TW_UINT16>(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS) << s.status();
  ASSERT_TRUE(s.events.wait_for(MSG_XFERREADY));
  TW_PENDINGXFERS pending{};
  ASSERT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  int pages = 0;
  std::vector<uint8_t> buffer(64 << 20);
  while (pending.Count != 0 && pages < 8) {
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()), buffer.data()};
    ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_XFERDONE) << s.status();
    ++pages;
    EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_FAILURE);
    EXPECT_EQ(s.status(), TWCC_SEQERROR);
    ASSERT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS) << s.status();
  }
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(s.disable(), TWRC_SUCCESS);
}

// Resolutions outside the driver's range are refused and change nothing.
TEST_F(DeviceFaults, AResolutionOutsideTheRangeIsRefused) {
  ASSERT_TRUE(kxsim::plug(fremo_device(1, true)));
  ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
  ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  ASSERT_EQ(s.set_cap<TW_FIX32>(TW_UINT16(0x1118), TWTY_FIX32, TW_FIX32{300, 0}), TWRC_SUCCESS) << s.status();
  for (const TW_INT16 dpi : {0, -300, 30000}) {
    EXPECT_EQ(s.set_cap<TW_FIX32>(TW_UINT16(0x1118), TWTY_FIX32, TW_FIX32{dpi, 0}), TWRC_FAILURE) << dpi;
    EXPECT_EQ(s.status(), TWCC_BADVALUE) << dpi;
  }
  TW_CAPABILITY cap{0x1118, TWON_ONEVALUE, nullptr};  // ICAP_XRESOLUTION
  ASSERT_EQ(s.call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap), TWRC_SUCCESS);
  TW_FIX32 now{};
  memcpy(&now, &static_cast<TW_ONEVALUE*>(locked(cap.hContainer))->Item, sizeof(now));
  s.free_handle(cap.hContainer);
  EXPECT_EQ(now.Whole, 300);
}

// A capability container of the manager's memory holding bytes, set as conType.
TW_UINT16 set_raw(session& s, TW_UINT16 id, TW_UINT16 conType, const std::vector<uint8_t>& bytes) {
  TW_ENTRYPOINT e{};
  e.Size = sizeof(e);
  s.manager(DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &e);
  TW_HANDLE h = e.DSM_MemAllocate(static_cast<TW_UINT32>(bytes.size()));
  memcpy(locked(h), bytes.data(), bytes.size());
  TW_CAPABILITY cap{id, conType, h};
  const TW_UINT16 rc = s.call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
  if (cap.hContainer != h) s.free_handle(cap.hContainer);
  e.DSM_MemFree(h);
  return rc;
}

TW_UINT32 current_item(session& s, TW_UINT16 id) {
  TW_CAPABILITY cap{id, TWON_ONEVALUE, nullptr};
  if (s.call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap) != TWRC_SUCCESS) return 0xDEAD;
  TW_UINT32 item = 0;
  memcpy(&item, &static_cast<TW_ONEVALUE*>(locked(cap.hContainer))->Item, sizeof(item));
  s.free_handle(cap.hContainer);
  return item;
}

std::vector<uint8_t> bytes_of(std::initializer_list<uint32_t> words16_32, std::initializer_list<int> widths) {
  std::vector<uint8_t> out;
  auto w = widths.begin();
  for (uint32_t v : words16_32) {
    for (int i = 0; i < *w; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    ++w;
  }
  return out;
}

// What an application hands in is read only within its block and only
// where it fits the capability: anything else is refused with
// TWCC_BADVALUE and changes nothing. Custom data that is not the settings'
// text likewise.
TEST_F(DeviceFaults, ContainersValuesAndCustomDataThatDoNotFitAreRefused) {
  const TW_UINT16 pixel_type = 0x0101, x_resolution = 0x1118;
  ASSERT_TRUE(kxsim::plug(fremo_device(1, true)));
  ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
  ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  ASSERT_EQ(s.set_cap<TW_UINT16>(pixel_type, TWTY_UINT16, 1), TWRC_SUCCESS) << s.status();
  ASSERT_EQ(s.set_cap<TW_FIX32>(x_resolution, TWTY_FIX32, TW_FIX32{300, 0}), TWRC_SUCCESS) << s.status();

  for (const TW_UINT16 unsupported : {3, 5, 77, 0xFFFF}) {
    EXPECT_EQ(s.set_cap<TW_UINT16>(pixel_type, TWTY_UINT16, unsupported), TWRC_FAILURE) << unsupported;
    EXPECT_EQ(s.status(), TWCC_BADVALUE) << unsupported;
  }
  struct short_case {
    const char* what;
    TW_UINT16 id, conType;
    std::vector<uint8_t> bytes;
  };
  const short_case cases[] = {
      {"an enumeration claiming 0x7FFFFFFF items", pixel_type, TWON_ENUMERATION,
       bytes_of({TWTY_UINT16, 0x7FFFFFFF, 5, 0, 2}, {2, 4, 4, 4, 2})},
      {"an index beyond the block", pixel_type, TWON_ENUMERATION,
       bytes_of({TWTY_UINT16, 0x10000, 0xFFFF, 0, 2}, {2, 4, 4, 4, 2})},
      {"an enumeration without its items", pixel_type, TWON_ENUMERATION, bytes_of({TWTY_UINT16, 3, 1, 0}, {2, 4, 4, 4})},
      {"a one-value shorter than its item", x_resolution, TWON_ONEVALUE, bytes_of({TWTY_FIX32, 200}, {2, 2})},
      {"a header alone", pixel_type, TWON_ONEVALUE, bytes_of({TWTY_UINT16}, {2})},
  };
  for (const short_case& c : cases) {
    EXPECT_EQ(set_raw(s, c.id, c.conType, c.bytes), TWRC_FAILURE) << c.what;
    EXPECT_EQ(s.status(), TWCC_BADVALUE) << c.what;
  }
  EXPECT_EQ(current_item(s, pixel_type), 1u);
  EXPECT_EQ(current_item(s, x_resolution) & 0xFFFF, 300u);

  const std::string garbage = "no settings here";
  TW_ENTRYPOINT e{};
  e.Size = sizeof(e);
  s.manager(DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &e);
  TW_CUSTOMDSDATA custom{static_cast<TW_UINT32>(garbage.size()), e.DSM_MemAllocate(static_cast<TW_UINT32>(garbage.size()))};
  memcpy(locked(custom.hData), garbage.data(), garbage.size());
  EXPECT_EQ(s.call(DG_CONTROL, DAT_CUSTOMDSDATA, MSG_SET, &custom), TWRC_FAILURE);
  EXPECT_EQ(s.status(), TWCC_BADVALUE);
  e.DSM_MemFree(custom.hData);
  EXPECT_EQ(current_item(s, pixel_type), 1u) << "the settings were not reset";
  EXPECT_EQ(current_item(s, x_resolution) & 0xFFFF, 300u);
}

// The sheet a native page shows by its marker; 0 when it shows none.
int sheet_of(const std::string& family, TW_HANDLE dib) {
  const page p = from_dib(static_cast<const uint8_t*>(locked(dib)));
  const size_t stride = static_cast<size_t>(p.width) * p.channels;
  int sheet = 0, side = 0;
  const bool found =
      family == "brelo"
          ? kxsim::brelo::read_page_marker(p.pixels.data(), p.width, p.height, p.channels, stride, sheet, side)
          : kxsim::cindra::read_side_marker(p.pixels.data(), p.width, p.height, p.channels, stride, sheet, side);
  return found ? sheet : 0;
}

struct drop_case {
  const char* family;
  bool reset;  // MSG_RESET in state 6, else MSG_DISABLEDS
};

std::ostream& operator<<(std::ostream& out, const drop_case& c) {
  return out << c.family << (c.reset ? " reset" : " disable");
}

class DroppedBatch : public ::testing::TestWithParam<drop_case> {
 protected:
  void SetUp() override {
    prepare_environment("");
    // The driver reads the scale once per process: the Cindra case runs in
    // a process of its own at the device's own pace.
    setenv("KX_TIME_SCALE", scan_time_scale(GetParam().family).c_str(), 1);
    kxsim::reset();
    ASSERT_TRUE(s.loaded());
  }
  void TearDown() override {
    s.close_source();
    kxsim::reset();
  }

  // The sheets of the pages one native transfer after another gives, until
  // the count is 0, a transfer fails or `limit` pages were taken.
  std::vector<int> take_pages(size_t limit) {
    std::vector<int> sheets;
    for (int guard = 0; guard < 64 && sheets.size() < limit; ++guard) {
      TW_IMAGEINFO info{};
      if (s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) break;
      TW_HANDLE h = nullptr;
      EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h), TWRC_XFERDONE) << s.status();
      if (!h) break;
      sheets.push_back(sheet_of(GetParam().family, h));
      s.free_handle(h);
      TW_PENDINGXFERS pending{};
      EXPECT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS) << s.status();
      if (pending.Count == 0) break;
    }
    return sheets;
  }

  // The device's count of sheets fed.
  int fed_sheets() {
    TW_CAPABILITY cap{0x8849, TWON_ONEVALUE, nullptr};
    EXPECT_EQ(s.call(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap), TWRC_SUCCESS);
    if (!cap.hContainer) return -1;
    TW_INT32 value = 0;
    memcpy(&value, &static_cast<TW_ONEVALUE*>(locked(cap.hContainer))->Item, sizeof(value));
    s.free_handle(cap.hContainer);
    return value;
  }

  session s;
};

// The first page of a stack is taken, then the batch is reset (or the source
// disabled); the next enable brings the pages of the sheets fed after that,
// each sheet's two sides, and nothing of the sheets fed before.
TEST_P(DroppedBatch, TheNextEnableBringsOnlySheetsFedAfterIt) {
  const int sheets = 6;
  ASSERT_TRUE(kxsim::plug(family_device(GetParam().family, sheets)));
  ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
  ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  const int counted_before = fed_sheets();
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS) << s.status();
  ASSERT_TRUE(s.events.wait_for(MSG_XFERREADY));
  const std::vector<int> first = take_pages(1);
  ASSERT_EQ(first, std::vector<int>{1});
  if (GetParam().reset) {
    TW_PENDINGXFERS pending{};
    pending.Count = 7;
    ASSERT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(pending.Count, 0);
  }
  EXPECT_EQ(s.disable(), TWRC_SUCCESS);
  // A reset returns once the stopped scan has ended; after a disable a last
  // sheet may still be on its way.
  const int fed = fed_sheets() - counted_before;
  ASSERT_GE(fed, 1);

  s.events.clear();
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS) << s.status();
  ASSERT_TRUE(s.events.wait_for(MSG_XFERREADY));
  const std::vector<int> second = take_pages(2 * sheets);
  if (second.empty()) {
    EXPECT_GE(fed, sheets) << "the stack had sheets left";
    EXPECT_EQ(s.status(), TWCC_NOMEDIA);
  } else {
    // Whole sheets in order, from the first one fed after the stop.
    const int from = second.front();
    if (GetParam().reset)
      EXPECT_EQ(from, fed + 1);
    else
      EXPECT_GT(from, fed);
    std::vector<int> expected;
    for (int sheet = from; sheet <= sheets; ++sheet) expected.insert(expected.end(), {sheet, sheet});
    EXPECT_EQ(second, expected);
  }
  s.disable();
}

INSTANTIATE_TEST_SUITE_P(FamiliesAndStops, DroppedBatch,
                         ::testing::Values(drop_case{"brelo", true}, drop_case{"cindra", true},
                                           drop_case{"brelo", false}),
                         [](const ::testing::TestParamInfo<drop_case>& info) {
                           return std::string(info.param.family) + (info.param.reset ? "_reset" : "_disable");
                         });

}  // namespace
