// The standard capabilities through our manager over the real SANE library,
// driver and emulated scanners, every container read by plain byte offsets.
#include <algorithm>
#include <cmath>

#include "container_reader.h"
#include "fixed_ids.h"
#include "twain_session.h"

namespace {

using namespace ds_test;

// What one capability triplet gave back: the return code, the condition code read right after it,
// and the container decoded into plain values. The decoding is done before the handle is freed, so
// a test can look at the values for as long as it likes.
struct answer {
  TW_UINT16 rc = 0;
  TW_UINT16 cc = 0;
  container value;
};

class StandardCaps : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings and the emulated scanner are in place before the manager and the source are
    // opened, so a fixture that needs other settings has to replace this whole method and cannot
    // add them afterwards.
    prepare_environment("");
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(fremo_device(1, true)));
    ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
    ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  }
  void TearDown() override {
    // The source is closed while its scanner is still plugged in; only then is the simulator
    // emptied for the next test.
    s.close_source();
    kxsim::reset();
  }

  answer ask(TW_UINT16 id, TW_UINT16 msg) {
    TW_CAPABILITY cap{id, 0, nullptr};
    answer a;
    // The record goes out with container type 0 and a null handle, so a get has to be answered
    // with a container the source makes. The condition code describes the latest call, which is
    // why it is fetched before anything else is asked.
    a.rc = s.call(DG_CONTROL, DAT_CAPABILITY, msg, &cap);
    a.cc = s.status();
    a.value = read_container(cap);
    // A successful answer must keep the id that was asked for in the record. Custom ids, 0x8000
    // and up, are exempt, and a failed call is not checked here.
    EXPECT_TRUE(a.rc != TWRC_SUCCESS || +cap.Cap == id || id >= 0x8000 || (id == 0x1119 && +cap.Cap == 0x1119))
        << std::hex << id << " answered as " << cap.Cap;
    // A container handed out by the source belongs to the application, which must free it; a
    // refused call may leave the handle null.
    if (cap.hContainer) s.free_handle(cap.hContainer);
    return a;
  }
  // MSG_SET (or MSG_RESET) with a container of the application's own.
  answer send(TW_UINT16 id, TW_UINT16 msg, TW_UINT16 con_type, TW_UINT16 item_type, std::vector<uint8_t> body) {
    // The memory functions come from the manager's entry point, so the container is allocated and
    // freed by the same allocator the manager offers to both sides. Size has to be filled in
    // before the call.
    TW_ENTRYPOINT e{};
    e.Size = sizeof(e);
    s.manager(DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &e);
    // One-value and range containers both begin with a two-byte item type, so the same code builds
    // either: the type first, then the body the caller laid out. The con_type in the record tells
    // the source how to read the rest.
    std::vector<uint8_t> bytes(2);
    memcpy(bytes.data(), &item_type, 2);
    bytes.insert(bytes.end(), body.begin(), body.end());
    TW_HANDLE h = e.DSM_MemAllocate(static_cast<TW_UINT32>(bytes.size()));
    memcpy(locked(h), bytes.data(), bytes.size());
    TW_CAPABILITY cap{id, con_type, h};
    answer a;
    a.rc = s.call(DG_CONTROL, DAT_CAPABILITY, msg, &cap);
    a.cc = s.status();
    a.value = read_container(cap);
    // The source may leave the sent handle in the record or put another one there. Comparing the
    // two frees both when they differ and avoids freeing the same one twice.
    if (cap.hContainer != h) e.DSM_MemFree(cap.hContainer);
    e.DSM_MemFree(h);
    return a;
  }
  // Least significant byte first, as the containers hold their numbers: 300 (0x12C) becomes 2C 01
  // 00 00.
  static std::vector<uint8_t> u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
  // TW_FIX32: Whole, then Frac.
  static std::vector<uint8_t> fix(double v) {
    // The value is rounded to 65536ths and split in halves. 300.75 becomes 19709952, giving Whole
    // 300 and Frac 49152. A negative value keeps a positive fraction: -0.5 becomes Whole -1 and
    // Frac 32768. The magnitude has to stay below 32768, or the product no longer fits 32 bits.
    const int32_t n = static_cast<int32_t>(std::lround(v * 65536));
    const uint16_t whole = static_cast<uint16_t>(n >> 16), frac = static_cast<uint16_t>(n & 0xFFFF);
    return {uint8_t(whole), uint8_t(whole >> 8), uint8_t(frac), uint8_t(frac >> 8), 0, 0};
  }
  // The item takes four bytes whatever its type; for 16-bit types the value sits in the first two.
  // For TWTY_FIX32 the caller packs Whole into the low half and Frac into the high half.
  answer set_one(TW_UINT16 id, TW_UINT16 item_type, uint32_t item) {
    return send(id, MSG_SET, TWON_ONEVALUE, item_type, u32(item));
  }
  double current(TW_UINT16 id) {
    // Takes the first item, which is the current value only when the answer is a one-value. For an
    // enumeration it would be the first of the list, and value.current has to be used instead.
    // With no item it gives -99999, which no test expects, so a missing answer fails the
    // comparison without indexing an empty vector.
    const answer a = ask(id, MSG_GETCURRENT);
    return a.value.items.empty() ? -99999 : a.value.items[0];
  }
  // What the driver holds for one of its options, read through the option's
  // own custom capability (no scaling there).
  double driver_value(const char* option) {
    // Option ids are expected from 0x8801 up, so a name that is not found shows as a failure here,
    // with the option's name, before the wrong id is asked.
    const int id = fixed_id_of_name(option);
    EXPECT_GE(id, 0x8801) << option;
    return current(static_cast<TW_UINT16>(id));
  }

  // GoogleTest builds a new fixture object for each test, so sessions are not shared between
  // tests, while settings made within one test stay until that test changes them.
  session s;
};

TEST_F(StandardCaps, SupportedCapsIsSortedUniqueAndEachAnswersQuerySupport) {
  const answer list = ask(CAP_SUPPORTEDCAPS, MSG_GET);
  ASSERT_EQ(list.value.type, TWON_ARRAY);
  ASSERT_EQ(list.value.item_type, TWTY_UINT16);
  const auto& ids = list.value.items;
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  // Items are decoded as doubles, which hold 16-bit ids exactly, so the ids can be compared with
  // == and searched for directly.
  for (double id : {0x0001, 0x0100, 0x0101, 0x0103, 0x1005, 0x1118, 0x1119, 0x1117, 0x8856, 0x8857, 0x8858})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
  for (double id : ids) {
    // Support is a bit mask: get 1, set 2, get default 4, get current 8, reset 16. Thus 13 is a
    // read-only capability and 31 one that takes all five. The check requires a single item of at
    // least 2, so neither 0 nor the get bit alone passes for a listed id.
    const answer q = ask(static_cast<TW_UINT16>(id), MSG_QUERYSUPPORT);
    EXPECT_TRUE(q.value.items.size() == 1 && (q.value.items[0] == 13 || q.value.items[0] == 31 || q.value.items[0] >= 2))
        << std::hex << id;
  }
  // An id never registered: support 0, and no answer.
  const answer none = ask(0x7777, MSG_QUERYSUPPORT);
  // Stops the test if the item is missing, since the next line indexes it.
  ASSERT_EQ(none.value.items.size(), 1u);
  EXPECT_EQ(none.value.items[0], 0);
  EXPECT_EQ(ask(0x7777, MSG_GET).cc, TWCC_CAPUNSUPPORTED);
  // A reset of everything runs through and answers success.
  EXPECT_EQ(ask(CAP_SUPPORTEDCAPS, MSG_RESETALL).rc, TWRC_SUCCESS);
}

// Capabilities whose answers do not depend on the driver's options.
struct fixed_row {
  // Printed with a failed check, because the loop over the rows would otherwise not tell which one
  // failed.
  const char* what;
  TW_UINT16 id;
  TW_UINT16 msg;
  TW_UINT16 rc, cc;
  TW_UINT16 con_type;  // 0: not looked at
  // Compared as a whole, so the order counts too, but only where con_type is not 0.
  std::vector<double> items;
};

TEST_F(StandardCaps, FixedAndMemberCapabilitiesAnswerTheirTables) {
  // The rows go through ask, which sends no container. That is why the set of 0x1116 is expected
  // to fail with TWCC_BADVALUE here, while the same set with a container, in
  // SettingsRoundTripThroughTheDriver, is refused with TWCC_CAPBADOPERATION. Resets of the
  // read-only values give TWCC_CAPBADOPERATION, but a reset of 0x115E simply answers its array
  // again.
  const fixed_row rows[] = {
      {"ext image info ids", 0x115E, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ARRAY, {0x1219, 0x1202, 0x1203, 0x121C}},
      {"ext image info on reset", 0x115E, MSG_RESET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ARRAY, {0x1219, 0x1202, 0x1203, 0x121C}},
      {"transfer count default", 0x0001, MSG_GETDEFAULT, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ONEVALUE, {-1}},
      {"mechanisms", 0x0103, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ENUMERATION, {0, 1, 2}},
      {"compressions", 0x0100, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ENUMERATION, {0, 5}},
      {"units", 0x0102, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ENUMERATION, {0}},
      {"bit order", 0x111C, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ONEVALUE, {1}},
      {"native resolution", 0x1117, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ENUMERATION, {200}},
      {"native resolution set", 0x1116, MSG_SET, TWRC_FAILURE, TWCC_BADVALUE, 0, {}},
      {"duplex", 0x1012, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ONEVALUE, {1}},
      {"duplex set", 0x1012, MSG_RESET, TWRC_FAILURE, TWCC_CAPBADOPERATION, 0, {}},
      {"ui only", 0x1014, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ENUMERATION, {1}},
      {"paper detectable", 0x100D, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ONEVALUE, {1}},
      {"custom data offered", 0x1015, MSG_GETCURRENT, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ONEVALUE, {1}},
      {"custom data reset", 0x1015, MSG_RESET, TWRC_FAILURE, TWCC_CAPBADOPERATION, 0, {}},
      {"online", 0x100F, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ONEVALUE, {1}},
      {"crop uses frame", 0x1157, MSG_GETDEFAULT, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ONEVALUE, {0}},
      {"jpeg quality default", 0x1153, MSG_GETDEFAULT, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ONEVALUE, {80}},
      {"feeder enabled default", 0x1002, MSG_GETDEFAULT, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ONEVALUE, {1}},
      {"auto feed", 0x1007, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ENUMERATION, {0, 1}},
      {"non-colour pixel types", 0x115A, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ENUMERATION, {0, 1}},
      {"physical width without a page", 0x1111, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ONEVALUE, {10}},
      {"physical height set", 0x1112, MSG_RESET, TWRC_FAILURE, TWCC_CAPBADOPERATION, 0, {}},
      {"file formats", 0x110C, MSG_GETDEFAULT, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ONEVALUE, {2}},
      {"file format list", 0x110C, MSG_GET, TWRC_SUCCESS, TWCC_SUCCESS, TWON_ENUMERATION, {2, 0, 4}},
      {"serial number set", 0x1024, MSG_RESET, TWRC_FAILURE, TWCC_CAPBADOPERATION, 0, {}},
  };
  for (const fixed_row& r : rows) {
    const answer a = ask(r.id, r.msg);
    EXPECT_EQ(a.rc, r.rc) << r.what;
    EXPECT_EQ(a.cc, r.cc) << r.what;
    // Rows that expect a refusal carry 0 here, as there is no answered container to compare.
    if (r.con_type) {
      EXPECT_EQ(a.value.type, r.con_type) << r.what;
      EXPECT_EQ(a.value.items, r.items) << r.what;
    }
  }
}

TEST_F(StandardCaps, SetsThatOnlyAnswer) {
  // The firmware version: success, its text in the record, nothing changed.
  const answer firmware = send(0x8025, MSG_SET, TWON_ONEVALUE, TWTY_STR255, std::vector<uint8_t>(256, 0));
  EXPECT_EQ(firmware.rc, TWRC_SUCCESS);
  // The record went out with 256 zero bytes, so a text equal to the current one must have been
  // written by the source. The check after it rules out that both are merely empty.
  EXPECT_EQ(firmware.value.texts, ask(0x8025, MSG_GETCURRENT).value.texts);
  EXPECT_FALSE(firmware.value.texts.at(0).empty());
  // The extended image information: the array of its four ids.
  const answer ext = send(0x115E, MSG_SET, TWON_ONEVALUE, TWTY_UINT16, u32(0));
  EXPECT_EQ(ext.rc, TWRC_SUCCESS);
  // A one-value was sent and an array comes back, so a caller must go by the container type in the
  // record after the call, not by the one it sent.
  EXPECT_EQ(ext.value.type, TWON_ARRAY);
  EXPECT_EQ(ext.value.items, (std::vector<double>{0x1219, 0x1202, 0x1203, 0x121C}));
  // The indicators: an enumeration for a record without a container, a
  // one-value for one with a container.
  ASSERT_GT(s.query_support(0x100B), 0);
  EXPECT_EQ(ask(0x100B, MSG_GET).value.type, TWON_ENUMERATION);
  const answer one = send(0x100B, MSG_GET, TWON_ONEVALUE, TWTY_BOOL, u32(0));
  EXPECT_EQ(one.rc, TWRC_SUCCESS);
  EXPECT_EQ(one.value.type, TWON_ONEVALUE);
}

TEST_F(StandardCaps, PixelTypeAndBitDepthAreOneColourMode) {
  const answer codes = ask(0x0101, MSG_GET);
  std::vector<double> depths_of_codes;
  // Black and white is 1 bit, gray 8, and the remaining modes, automatic colour included, 24. A
  // list of 0, 1, 2, 2572 would therefore give 1, 8, 24, 24.
  for (double code : codes.value.items) depths_of_codes.push_back(code == TWPT_BW ? 1 : code == TWPT_GRAY ? 8 : 24);
  const auto automatic = std::find(codes.value.items.begin(), codes.value.items.end(), 2572);
  // The position of this entry is used further down, so the test cannot go on without it.
  ASSERT_NE(automatic, codes.value.items.end()) << "automatic colour recognition is offered";

  ASSERT_EQ(set_one(0x0101, TWTY_UINT16, 2572).rc, TWRC_SUCCESS);
  EXPECT_NE(twain_log().find("set CapType::IPixelType = 0xa0c"), std::string::npos);
  const answer depths = ask(0x112B, MSG_GET);
  EXPECT_EQ(depths.value.items, depths_of_codes) << "a depth per colour mode, repeated as the modes are";
  // The current value of an enumeration is a position in the list. As 24 stands there more than
  // once, only the position tells automatic colour from plain colour.
  EXPECT_EQ(depths.value.current, static_cast<uint32_t>(automatic - codes.value.items.begin()));

  // 16 is not among the depths listed, yet it is accepted and stands for colour; the log shows it
  // as mode 2 with the 16 that was sent.
  ASSERT_EQ(set_one(0x112B, TWTY_UINT16, 16).rc, TWRC_SUCCESS);
  EXPECT_NE(twain_log().find("set CapType::IBitDepth = 2(16)"), std::string::npos);
  EXPECT_EQ(current(0x0101), TWPT_RGB);

  // A type the driver does not offer (3, palette) is refused and changes
  // nothing; the value is in the record.
  const answer palette = set_one(0x0101, TWTY_UINT16, 3);
  EXPECT_EQ(palette.rc, TWRC_FAILURE);
  EXPECT_EQ(palette.value.items, std::vector<double>{3});
  EXPECT_EQ(current(0x0101), TWPT_RGB);

  // A reset without a container answers the default mode's depth.
  ASSERT_EQ(set_one(0x0101, TWTY_UINT16, TWPT_GRAY).rc, TWRC_SUCCESS);
  // The record is built by hand because ask would send container type 0, and this case wants
  // TWON_DONTCARE16 with a null handle. Gray was set just before, so the reset starts from a known
  // mode.
  TW_CAPABILITY reset{0x112B, TWON_DONTCARE16, nullptr};
  ASSERT_EQ(s.call(DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &reset), TWRC_SUCCESS);
  const container reset_answer = read_container(reset);
  if (reset.hContainer) s.free_handle(reset.hContainer);
  EXPECT_EQ(reset_answer.type, TWON_ONEVALUE);
  // The answer has to match the depth in force after the reset, and the next check shows that
  // resetting the depth also moved the pixel type to its default.
  EXPECT_EQ(reset_answer.items, std::vector<double>{current(0x112B)});
  EXPECT_EQ(current(0x0101), ask(0x0101, MSG_GETDEFAULT).value.items.at(0));
}

TEST_F(StandardCaps, DuplexSetsTheSheetCountOfTheTransferCount) {
  ASSERT_EQ(set_one(0x1013, TWTY_BOOL, 0).rc, TWRC_SUCCESS);
  // In duplex the driver counts sheets, two pages each, rounded up: 5 pages need 3, 4 need 2 and 1
  // needs 1. The -1 for no limit must pass through unhalved.
  const struct {
    int16_t count;
    bool duplex;
    double scan_count;
  } rows[] = {{5, true, 3}, {5, false, 5}, {4, true, 2}, {1, true, 1}, {-1, true, -1}};
  for (const auto& r : rows) {
    // Each row starts in simplex, so the count goes in as pages and it is the later switch to
    // duplex that converts it. Without this line, a duplex row would leave its mode on for the
    // next row's count.
    ASSERT_EQ(set_one(0x1013, TWTY_BOOL, 0).rc, TWRC_SUCCESS);
    // The cast to 16 bits turns -1 into 0xFFFF and keeps the upper two bytes of the item zero.
    ASSERT_EQ(set_one(0x0001, TWTY_INT16, static_cast<uint16_t>(r.count)).rc, TWRC_SUCCESS) << r.count;
    ASSERT_EQ(set_one(0x1013, TWTY_BOOL, r.duplex).rc, TWRC_SUCCESS) << r.count;
    EXPECT_EQ(driver_value("scan-count"), r.scan_count) << r.count << (r.duplex ? " duplex" : " simplex");
  }
}

TEST_F(StandardCaps, AResetOfEverythingPutsTheSettingsBackToTheirDefaults) {
  // The settings are moved away from their defaults first, since a reset could not be seen
  // otherwise: brightness defaults to 0, the transfer mechanism to 0 and the feeder to 1.
  ASSERT_EQ(send(0x1101, MSG_SET, TWON_ONEVALUE, TWTY_FIX32, fix(1000)).rc, TWRC_SUCCESS);
  ASSERT_EQ(send(0x1118, MSG_SET, TWON_ONEVALUE, TWTY_FIX32, fix(300)).rc, TWRC_SUCCESS);
  ASSERT_EQ(set_one(0x0103, TWTY_UINT16, TWSX_MEMORY).rc, TWRC_SUCCESS);
  ASSERT_EQ(set_one(0x1002, TWTY_BOOL, 0).rc, TWRC_SUCCESS);
  ASSERT_EQ(ask(CAP_SUPPORTEDCAPS, MSG_RESETALL).rc, TWRC_SUCCESS);
  for (TW_UINT16 id : {0x1101, 0x1118, 0x0103, 0x1002})
    EXPECT_EQ(current(id), ask(id, MSG_GETDEFAULT).value.items.at(0)) << std::hex << id;
}

TEST_F(StandardCaps, SettingsRoundTripThroughTheDriver) {
  // Values refused before anything changes.
  struct refused_row {
    const char* what;
    TW_UINT16 id, item_type;
    // For TWTY_FIX32 this is the packed form, Whole in the low 16 bits and Frac in the high ones:
    // 1000u | 32768u << 16 is 1000 and 32768/65536, or 1000.5. A negative Whole is cut to 16 bits
    // so that it does not spill into Frac.
    uint32_t value;
    TW_UINT16 cc;
  } refused[] = {
      {"transfer count 0", 0x0001, TWTY_INT16, 0, TWCC_BADVALUE},
      {"transfer count -2", 0x0001, TWTY_INT16, static_cast<uint32_t>(-2), TWCC_BADVALUE},
      {"mechanism 3", 0x0103, TWTY_UINT16, 3, TWCC_BADVALUE},
      {"packbits", 0x0100, TWTY_UINT16, 2, TWCC_BADVALUE},
      {"png files", 0x110C, TWTY_UINT16, TWFF_PNG, TWCC_BADVALUE},
      {"centimetres", 0x0102, TWTY_UINT16, 1, TWCC_BADVALUE},
      {"jpeg quality 0", 0x1153, TWTY_UINT16, 0, TWCC_BADVALUE},
      {"jpeg quality 101", 0x1153, TWTY_UINT16, 101, TWCC_BADVALUE},
      {"non-colour type 2", 0x115A, TWTY_UINT16, 2, TWCC_SEQERROR},
      {"brightness 1000.5", 0x1101, TWTY_FIX32, 1000u | 32768u << 16, TWCC_BADVALUE},
      {"brightness 1001", 0x1101, TWTY_FIX32, 1001u, TWCC_BADVALUE},
      {"contrast -1001", 0x1103, TWTY_FIX32, static_cast<uint16_t>(-1001), TWCC_BADVALUE},
      {"native resolution is read-only", 0x1116, TWTY_FIX32, 300u, TWCC_CAPBADOPERATION},
  };
  for (const refused_row& r : refused) {
    const answer a = set_one(r.id, r.item_type, r.value);
    EXPECT_EQ(a.rc, TWRC_FAILURE) << r.what;
    EXPECT_EQ(a.cc, r.cc) << r.what;
  }
  // A whole range (five 32-bit fields), so that neither side reads past it.
  std::vector<uint8_t> range_body;
  // The fields in a range's order: minimum 0, maximum 10, step 1, default 0, current 5.
  for (uint32_t v : {0u, 10u, 1u, 0u, 5u}) {
    const auto field = u32(v);
    range_body.insert(range_body.end(), field.begin(), field.end());
  }
  EXPECT_EQ(send(0x1134, MSG_SET, TWON_RANGE, TWTY_INT32, range_body).cc, TWCC_BADVALUE) << "a range for blank pages";

  // Accepted values read back.
  EXPECT_EQ(set_one(0x0103, TWTY_UINT16, TWSX_MEMORY).rc, TWRC_SUCCESS);
  // Setting a value must leave the default alone: memory transfer (2) is now current, while native
  // (0) is still the default that the reset returns to.
  EXPECT_EQ(ask(0x0103, MSG_GETDEFAULT).value.items, std::vector<double>{0});
  EXPECT_EQ(current(0x0103), 2);
  EXPECT_EQ(ask(0x0103, MSG_RESET).rc, TWRC_SUCCESS);
  EXPECT_EQ(current(0x0103), 0);
  EXPECT_EQ(set_one(0x0100, TWTY_UINT16, TWCP_GROUP4).rc, TWRC_SUCCESS);
  const answer compression = ask(0x0100, MSG_GET);
  // Both are positions in the list {0, 5}: position 1 is Group 4, the value just set, and position
  // 0 is no compression.
  EXPECT_EQ(compression.value.current, 1u);
  EXPECT_EQ(compression.value.def, 0u);
  EXPECT_EQ(set_one(0x110C, TWTY_UINT16, TWFF_JFIF).rc, TWRC_SUCCESS);
  TW_SETUPFILEXFER setup{};
  ASSERT_EQ(s.call(DG_CONTROL, DAT_SETUPFILEXFER, MSG_GET, &setup), TWRC_SUCCESS);
  // The file format is one setting reached two ways, so a set through the capability has to show
  // in the file setup record.
  EXPECT_EQ(+setup.Format, TWFF_JFIF);
  EXPECT_EQ(set_one(0x1153, TWTY_UINT16, 100).rc, TWRC_SUCCESS);
  EXPECT_EQ(ask(0x1153, MSG_RESET).value.items, std::vector<double>{80});
  EXPECT_EQ(current(0x1153), 100) << "a reset answers the default and keeps the value";
  EXPECT_EQ(set_one(0x1002, TWTY_BOOL, 0).rc, TWRC_SUCCESS);
  EXPECT_EQ(current(0x1002), 0);
  EXPECT_EQ(ask(0x1002, MSG_RESET).rc, TWRC_SUCCESS);
  EXPECT_EQ(current(0x1002), 1);

  // The resolution goes to the driver, whole dots per inch; Y is X.
  EXPECT_EQ(send(0x1118, MSG_SET, TWON_ONEVALUE, TWTY_FIX32, fix(300.75)).rc, TWRC_SUCCESS);
  // The fraction is dropped, not rounded: 300.75 is stored as 300, not 301.
  EXPECT_EQ(current(0x1118), 300);
  EXPECT_EQ(current(0x1119), 300);
  const answer range = ask(0x1119, MSG_GET);
  EXPECT_EQ(range.value.type, TWON_RANGE);
  EXPECT_EQ(range.value.range_current, 300);
  EXPECT_LT(range.value.min, range.value.max);
  const answer x_range = ask(0x1118, MSG_GET);
  // Everything but the current value is compared, so both axes must offer the same limits, step
  // and default.
  EXPECT_EQ(std::vector<double>({range.value.min, range.value.max, range.value.step, range.value.range_default}),
            std::vector<double>({x_range.value.min, x_range.value.max, x_range.value.step, x_range.value.range_default}));
  EXPECT_EQ(send(0x1119, MSG_SET, TWON_ONEVALUE, TWTY_FIX32, fix(250)).rc, TWRC_SUCCESS);
  EXPECT_EQ(current(0x1118), 250) << "a Y resolution set is the X resolution";

  // Brightness spans -1000 to 1000 over the driver's range.
  for (double v : {1000.0, -1000.0}) {
    // The two ends fall exactly on the driver's own limits, so they read back as set; values in
    // between may move to the nearest driver step. The loop ends at -1000, which leaves the reset
    // below something to undo.
    EXPECT_EQ(send(0x1101, MSG_SET, TWON_ONEVALUE, TWTY_FIX32, fix(v)).rc, TWRC_SUCCESS) << v;
    EXPECT_NEAR(current(0x1101), v, 0.01) << v;
  }
  const answer brightness = ask(0x1101, MSG_GET);
  EXPECT_EQ(brightness.value.min, -1000);
  EXPECT_EQ(brightness.value.max, 1000);
  const answer reset = ask(0x1101, MSG_RESET);
  EXPECT_EQ(reset.rc, TWRC_SUCCESS);
  EXPECT_NEAR(current(0x1101), ask(0x1101, MSG_GETDEFAULT).value.items.at(0), 0.01);

  // Bit depth and pixel type are one driver setting.
  EXPECT_EQ(set_one(0x112B, TWTY_UINT16, 8).rc, TWRC_SUCCESS);
  EXPECT_EQ(current(0x0101), TWPT_GRAY);
  EXPECT_EQ(set_one(0x0101, TWTY_UINT16, TWPT_BW).rc, TWRC_SUCCESS);
  EXPECT_EQ(current(0x112B), 1);
  EXPECT_EQ(set_one(0x112B, TWTY_UINT16, 16).rc, TWRC_SUCCESS);
  EXPECT_EQ(current(0x0101), TWPT_RGB);
  const answer depths = ask(0x112B, MSG_GET);
  ASSERT_EQ(depths.value.type, TWON_ENUMERATION);
  // 16 was set, but the list marks a 24 as current: the source keeps the colour mode and derives
  // the depth from it, so the number sent is not remembered.
  EXPECT_EQ(depths.value.items.at(depths.value.current), 24);

  // Transfer count and duplex agree: pages from sheets.
  EXPECT_EQ(set_one(0x1013, TWTY_BOOL, 1).rc, TWRC_SUCCESS);
  EXPECT_EQ(set_one(0x0001, TWTY_INT16, 5).rc, TWRC_SUCCESS);
  EXPECT_EQ(current(0x0001), 6) << "5 pages need 3 sheets";
  EXPECT_EQ(set_one(0x1013, TWTY_BOOL, 0).rc, TWRC_SUCCESS);
  // Back in simplex the answer is the 5 first asked for, not 6 or 3. The requested page count
  // therefore survives the duplex rounding, and the next switch to duplex rounds from it again.
  EXPECT_EQ(current(0x0001), 5);
  EXPECT_EQ(set_one(0x1013, TWTY_BOOL, 1).rc, TWRC_SUCCESS);
  EXPECT_EQ(current(0x0001), 6) << "duplex halves the count rounding up, as the count does";
  EXPECT_EQ(ask(0x0001, MSG_RESET).value.items, std::vector<double>{-1});
  EXPECT_EQ(current(0x0001), 6) << "a reset changes neither count";
  // No limit stays -1 in duplex too; it is neither halved nor doubled.
  EXPECT_EQ(set_one(0x0001, TWTY_INT16, static_cast<uint16_t>(-1)).rc, TWRC_SUCCESS);
  EXPECT_EQ(current(0x0001), -1);
}

// A value set, then what a capability (the same or another) reads back.
struct setting_row {
  const char* what;
  TW_UINT16 id, item_type;
  double value;  // Fix32 items as their value
  TW_UINT16 rc, cc;
  TW_UINT16 read_id;  // 0: nothing read back
  double read;
};

TEST_F(StandardCaps, ImageAndFeederSettingsMapAsTheirTablesSay) {
  // The rows run in order over one open source, so a row may rest on the one before it: automatic
  // colour is switched off while gray is set, and the answer must be colour. Angles snap to
  // quarter turns when near one, so 359 reads 0 and -90 reads 270, while 45 lies between the
  // windows and turns automatic rotation on.
  const setting_row rows[] = {
      {"rotation between the windows is automatic", 0x1121, TWTY_FIX32, 45, TWRC_SUCCESS, TWCC_SUCCESS, 0x1152, 1},
      {"rotation -90", 0x1121, TWTY_FIX32, -90, TWRC_SUCCESS, TWCC_SUCCESS, 0x1121, 270},
      {"rotation 359", 0x1121, TWTY_FIX32, 359, TWRC_SUCCESS, TWCC_SUCCESS, 0x1121, 0},
      {"rotation 180", 0x1121, TWTY_FIX32, 180, TWRC_SUCCESS, TWCC_SUCCESS, 0x1121, 180},
      {"automatic rotation on", 0x1152, TWTY_BOOL, 1, TWRC_SUCCESS, TWCC_SUCCESS, 0x1152, 1},
      {"automatic rotation off", 0x1152, TWTY_BOOL, 0, TWRC_SUCCESS, TWCC_SUCCESS, 0x1121, 0},
      {"orientation rot90 is upright", 0x1110, TWTY_UINT16, TWOR_ROT90, TWRC_SUCCESS, TWCC_SUCCESS, 0x1110, 0},
      {"orientation landscape", 0x1110, TWTY_UINT16, TWOR_ROT270, TWRC_SUCCESS, TWCC_SUCCESS, 0x1110, 3},
      {"automatic size current is off", 0x1156, TWTY_UINT16, TWAS_CURRENT, TWRC_SUCCESS, TWCC_SUCCESS, 0x1156, 0},
      {"automatic size", 0x1156, TWTY_UINT16, TWAS_AUTO, TWRC_SUCCESS, TWCC_SUCCESS, 0x1156, 1},
      {"double feed by length is not ultrasonic", 0x103F, TWTY_UINT16, TWDF_BYLENGTH, TWRC_SUCCESS, TWCC_SUCCESS, 0x103F, 1},
      {"double feed ultrasonic", 0x103F, TWTY_UINT16, TWDF_ULTRASONIC, TWRC_SUCCESS, TWCC_SUCCESS, 0x103F, 0},
      {"filter red", 0x1106, TWTY_UINT16, TWFT_RED, TWRC_SUCCESS, TWCC_SUCCESS, 0x1106, TWFT_RED},
      {"filter unknown is none", 0x1106, TWTY_UINT16, 7, TWRC_SUCCESS, TWCC_SUCCESS, 0x1106, TWFT_NONE},
      {"blank pages auto", 0x1134, TWTY_INT32, -1, TWRC_SUCCESS, TWCC_SUCCESS, 0x1134, -1},
      {"blank pages byte count is off", 0x1134, TWTY_INT32, 1024, TWRC_SUCCESS, TWCC_SUCCESS, 0x1134, -2},
      {"enhance red", 0x8007, TWTY_INT32, TWFT_RED, TWRC_SUCCESS, TWCC_SUCCESS, 0x8007, TWFT_RED},
      {"enhance unknown is none", 0x8007, TWTY_INT32, 7, TWRC_SUCCESS, TWCC_SUCCESS, 0x8007, TWFT_NONE},
      {"dog ear 9", 0x8107, TWTY_UINT32, 9, TWRC_FAILURE, TWCC_BADVALUE, 0, 0},
      {"dog ear 301", 0x8107, TWTY_UINT32, 301, TWRC_FAILURE, TWCC_BADVALUE, 0, 0},
      {"dog ear 10", 0x8107, TWTY_UINT32, 10, TWRC_SUCCESS, TWCC_SUCCESS, 0x8107, 10},
      {"dog ear 300", 0x8107, TWTY_UINT32, 300, TWRC_SUCCESS, TWCC_SUCCESS, 0x8107, 300},
      {"hole range beyond the maximum", 0x8092, TWTY_UINT32, 100000, TWRC_FAILURE, TWCC_BADVALUE, 0, 0},
      {"gray then automatic colour off gives colour", 0x0101, TWTY_UINT16, TWPT_GRAY, TWRC_SUCCESS, TWCC_SUCCESS, 0x0101, TWPT_GRAY},
      {"automatic colour off", 0x1159, TWTY_BOOL, 0, TWRC_SUCCESS, TWCC_SUCCESS, 0x0101, TWPT_RGB},
      {"feeder loaded is read-only", 0x1003, TWTY_BOOL, 1, TWRC_FAILURE, TWCC_CAPBADOPERATION, 0, 0},
      {"paper detectable is read-only", 0x100D, TWTY_BOOL, 1, TWRC_FAILURE, TWCC_CAPBADOPERATION, 0, 0},
  };
  int served = 0;
  for (const setting_row& r : rows) {
    // A capability that is not there counts as a failure, but the remaining rows still run.
    if (s.query_support(r.id) <= 0) {
      ADD_FAILURE() << r.what << ": not registered over this device";
      continue;
    }
    ++served;
    // Fix32 values need their halves split by fix. The others pass through int32_t first, because
    // converting a negative double straight to an unsigned type is undefined; -1 arrives as
    // 0xFFFFFFFF.
    const answer a = r.item_type == TWTY_FIX32 ? send(r.id, MSG_SET, TWON_ONEVALUE, TWTY_FIX32, fix(r.value))
                                               : set_one(r.id, r.item_type, static_cast<uint32_t>(static_cast<int32_t>(r.value)));
    EXPECT_EQ(a.rc, r.rc) << r.what;
    EXPECT_EQ(a.cc, r.cc) << r.what;
    if (r.read_id) {
      EXPECT_NEAR(current(r.read_id), r.read, 0.01) << r.what;
    }
  }
  EXPECT_EQ(served, static_cast<int>(sizeof(rows) / sizeof(rows[0])));
}

// Brightness and contrast spread -1000..1000 over the driver's integer range
// (1..255 and 1..7 here): each row sets a TWAIN value and reads what the
// driver stores, then what the capability answers for it.
struct mapping_row {
  const char* what;
  TW_UINT16 id;
  const char* option;
  double value;
  // The driver's own integer, read without scaling.
  double stored;
  // The stored integer mapped back, which is usually not the value that was set.
  double answered;
};

TEST_F(StandardCaps, BrightnessAndContrastMapOverTheDriversRange) {
  const answer range = ask(0x1101, MSG_GET);
  ASSERT_EQ(range.value.type, TWON_RANGE);
  // A Fix32 counts in 65536ths. After the whole 7, 2000 / 254 leaves 57279.496 of them; in single
  // precision that becomes 57279.5, which rounds up to the 57280 expected below.
  ASSERT_EQ(range.value.item_type, TWTY_FIX32);
  // 1..255 in steps of 1: {7, 57280}, exactly as a Fix32 holds 2000 / 254.
  EXPECT_EQ(range.value.step, 7 + 57280 / 65536.0);
  EXPECT_EQ(range.value.range_current, 0) << "the driver's 128 is the middle";
  // Setting maps (value + 1000) / 2000 onto the driver's range and rounds: brightness 500 gives
  // 0.75 * 254 + 1 = 191.5, stored as 192, which reads back as about 503.94. Contrast has only
  // seven steps, so 500 gives 5.5, is stored as 6 and reads back as about 666.67.
  const mapping_row rows[] = {
      {"brightness 500", 0x1101, "brightness", 500, 192, (192 - 1) / 254.0 * 2000 - 1000},
      {"brightness 1000", 0x1101, "brightness", 1000, 255, 1000},
      {"brightness -1000", 0x1101, "brightness", -1000, 1, -1000},
      {"brightness 0", 0x1101, "brightness", 0, 128, (128 - 1) / 254.0 * 2000 - 1000},
      {"contrast 500", 0x1103, "contrast", 500, 6, (6 - 1) / 6.0 * 2000 - 1000},
      {"contrast -1000", 0x1103, "contrast", -1000, 1, -1000},
      {"contrast 1000", 0x1103, "contrast", 1000, 7, 1000},
  };
  for (const mapping_row& r : rows) {
    ASSERT_EQ(send(r.id, MSG_SET, TWON_ONEVALUE, TWTY_FIX32, fix(r.value)).rc, TWRC_SUCCESS) << r.what;
    EXPECT_EQ(driver_value(r.option), r.stored) << r.what;
    // Single precision, then a Fix32.
    EXPECT_NEAR(current(r.id), r.answered, 1e-4) << r.what;
  }
  // A reset puts the driver's default back and answers it mapped.
  const answer reset = ask(0x1101, MSG_RESET);
  EXPECT_EQ(reset.rc, TWRC_SUCCESS);
  EXPECT_EQ(reset.value.items, std::vector<double>{0});
  EXPECT_EQ(driver_value("brightness"), 128);
  const answer contrast = ask(0x1103, MSG_GET);
  // A third cannot be held exactly, so the step may be off by one 65536th.
  EXPECT_NEAR(contrast.value.step, 2000 / 6.0, 1.0 / 65536);
}

TEST_F(StandardCaps, LanguageIndexesNameTheDriversCodes) {
  const answer list = ask(0x102C, MSG_GET);
  ASSERT_EQ(list.rc, TWRC_SUCCESS);
  ASSERT_EQ(list.value.type, TWON_ENUMERATION);
  EXPECT_EQ(list.value.item_type, TWTY_UINT16);
  // The driver offers simplified Chinese and English.
  ASSERT_EQ(list.value.items, (std::vector<double>{TWLG_CHINESE_SIMPLIFIED, TWLG_ENGLISH}));
  // The list gives positions while the single-value messages give the language code itself, so the
  // position is looked up before comparing.
  EXPECT_EQ(list.value.items.at(list.value.current), current(0x102C));
  EXPECT_EQ(list.value.items.at(list.value.def), ask(0x102C, MSG_GETDEFAULT).value.items.at(0));
  for (TW_UINT16 code : {TWLG_ENGLISH, TWLG_CHINESE_SIMPLIFIED}) {
    ASSERT_EQ(set_one(0x102C, TWTY_UINT16, code).rc, TWRC_SUCCESS) << code;
    const answer after = ask(0x102C, MSG_GET);
    EXPECT_EQ(after.value.items.at(after.value.current), code);
    EXPECT_EQ(current(0x102C), code);
  }
  EXPECT_EQ(set_one(0x102C, TWTY_UINT16, TWLG_CHINESE_TRADITIONAL).rc, TWRC_FAILURE) << "not offered";
}

TEST_F(StandardCaps, MultiOutputTypeAnswersMinusOneWhileMultiOutputIsOff) {
  // The rest holds only while the option is off, so the test stops if the driver starts with it
  // on.
  ASSERT_EQ(driver_value("is-multiout"), 0);
  EXPECT_EQ(current(0x8113), -1);
  const answer list = ask(0x8113, MSG_GET);
  ASSERT_EQ(list.value.type, TWON_ENUMERATION);
  // If -1 is not listed, find gives the end and the expected position is the list's size: for two
  // entries without it, current would be 2, one past the last. A reader must check the position
  // before using it as an index.
  const auto minus_one = std::find(list.value.items.begin(), list.value.items.end(), -1);
  EXPECT_EQ(list.value.current, static_cast<uint32_t>(minus_one - list.value.items.begin()))
      << "the position of -1, or the list size without it";
}

// The boolean form of the double-feed check, chosen by "double-check=2".
class DoubleFeedBoolean : public StandardCaps {
 protected:
  // Replaces the base method without calling it, because the settings must be written before the
  // manager and source open. TearDown is inherited.
  void SetUp() override {
    prepare_environment("double-check=2\nlog-all-triple=1\n");
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(fremo_device(1, true)));
    ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
    ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  }
};

TEST_F(DoubleFeedBoolean, AnswersABooleanEnumerationForEveryMessage) {
  // Even the messages for a single value answer the whole list here, so current() would read 0
  // each time; the chosen entry is found through value.current.
  for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_RESET}) {
    const answer a = ask(0x103F, msg);
    EXPECT_EQ(a.rc, TWRC_SUCCESS) << msg;
    EXPECT_EQ(a.value.type, TWON_ENUMERATION) << msg;
    EXPECT_EQ(a.value.item_type, TWTY_BOOL) << msg;
    EXPECT_EQ(a.value.items, (std::vector<double>{0, 1})) << msg;
  }
  // Any non-zero value switches the ultrasonic check on, zero off.
  const struct {
    // Zero means off in this form, although as a TWDF value it is TWDF_ULTRASONIC, which selects
    // that very check in the usual form.
    uint32_t value;
    double on;
    const char* logged;
  } rows[] = {{0, 0, "FALSE"}, {TWDF_BYLENGTH, 1, "TRUE"}, {TWDF_INFRARED, 1, "TRUE"}};
  for (const auto& r : rows) {
    ASSERT_EQ(set_one(0x103F, TWTY_UINT16, r.value).rc, TWRC_SUCCESS) << r.value;
    EXPECT_EQ(driver_value("is-ultrosonic"), r.on) << r.value;
    // With the list {0, 1} the position and the boolean are the same number, so it can be compared
    // with r.on directly.
    EXPECT_EQ(ask(0x103F, MSG_GETCURRENT).value.current, r.on) << r.value;
    EXPECT_NE(twain_log().find(std::string("DoubleFeedDetection parameter is boolean for Ultrasonic. set to ") +
                               r.logged + "\r\n"),
              std::string::npos)
        << r.value;
  }
}

TEST_F(StandardCaps, TheResolutionSetIsTheResolutionScanned) {
  // Both settings go in before the source is enabled, because capability sets are refused with a
  // sequence error once it is ready to transfer.
  ASSERT_EQ(send(0x1118, MSG_SET, TWON_ONEVALUE, TWTY_FIX32, fix(300)).rc, TWRC_SUCCESS);
  ASSERT_EQ(set_one(0x0101, TWTY_UINT16, TWPT_GRAY).rc, TWRC_SUCCESS);
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS);
  TW_IMAGEINFO info{};
  ASSERT_EQ(s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(+info.XResolution.Whole, 300);
  EXPECT_EQ(+info.PixelType, TWPT_GRAY);
  EXPECT_EQ(+info.BitsPerPixel, 8);
  // A4 is 210 mm wide: 210 / 25.4 * 300 is 2480.3, cut to whole pixels.
  EXPECT_EQ(+info.ImageWidth, 2480) << "A4 at 300 dpi";
  // The physical width of the page reported: 2480 / 300 inches as Fix32, Whole 8 and Frac 17476.
  const answer width = ask(0x1111, MSG_GETCURRENT);
  EXPECT_EQ(width.value.items.at(0), 8 + 17476 / 65536.0);
  TW_PENDINGXFERS pending{};
  // The waiting pages are discarded before the source is disabled, so the test leaves no transfer
  // half done.
  s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
  s.disable();
}

// A host that takes no bit depths ("no-bitdepth=1"): sets and resets of the
// bit depth succeed and change nothing.
class NoBitDepth : public StandardCaps {
 protected:
  // Also replaces the base method, as this setting too must be in place before the source opens.
  void SetUp() override {
    prepare_environment("no-bitdepth=1\n");
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(fremo_device(1, true)));
    ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
    ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  }
};

TEST_F(NoBitDepth, SetsOfTheBitDepthLeaveTheColourMode) {
  // Gray is neither a 1-bit nor a 24-bit mode, so a depth that took effect would show as a changed
  // pixel type.
  ASSERT_EQ(set_one(0x0101, TWTY_UINT16, TWPT_GRAY).rc, TWRC_SUCCESS);
  for (uint32_t depth : {1u, 24u}) {
    const answer a = set_one(0x112B, TWTY_UINT16, depth);
    EXPECT_EQ(a.rc, TWRC_SUCCESS) << depth;
    EXPECT_EQ(a.value.items, std::vector<double>{static_cast<double>(depth)}) << "the record as it was sent";
    EXPECT_EQ(current(0x0101), TWPT_GRAY) << depth;
  }
  EXPECT_EQ(ask(0x112B, MSG_RESET).rc, TWRC_SUCCESS);
  EXPECT_EQ(current(0x0101), TWPT_GRAY);
  EXPECT_EQ(ask(0x112B, MSG_GET).value.type, TWON_ENUMERATION) << "the list is still answered";
}

}  // namespace
