// The custom capabilities of the driver's options and of the device's
// information, through our manager over the real SANE library and the
// emulated scanner of each model family; what to expect is computed from
// scanimage's option list and the SANE library's own table of fixed ids.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "container_reader.h"
#include "fixed_ids.h"
#include "twain_session.h"

namespace {

using namespace ds_test;

// scanimage -A of the device: option name to its line.
// scanimage is not instrumented: in a sanitizer build the runtime goes first.
std::string sanitizer_preload() {
#ifdef KX_SANITIZER_RUNTIME
  // The leading space separates this from the variable before it in the command line. Leak
  // detection is off because scanimage's error output is joined to the text that gets parsed.
  return " LD_PRELOAD='" KX_SANITIZER_RUNTIME "' ASAN_OPTIONS=detect_leaks=0";
#else
  return "";
#endif
}

// Runs scanimage in a folder of its own, with a configuration and a scenario that hold just this
// device. If the folder or the process cannot be made, the map comes back empty, which SetUp
// treats as a failure.
std::map<std::string, std::string> scanimage_options(const nlohmann::json& device) {
  const std::string folder = test_root() + "/scanimage/";
  std::map<std::string, std::string> options;
  if (system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "sane.d'").c_str()) != 0) return options;
  write_file(folder + "sane.d/dll.conf", "rysane\n");
  write_file(folder + "scenario.json", nlohmann::json{{"devices", {device}}}.dump());
  // The time limit ends a hung scanimage, since the read loop below waits until the pipe closes.
  FILE* p = popen(("cd '" + folder + "' && env SANE_CONFIG_DIR='" + folder + "sane.d' LD_LIBRARY_PATH='" +
                   program_folder() + "' KX_USB_BACKEND=sim KX_SIM_SCENARIO='" + folder +
                   "scenario.json' KX_TIME_SCALE=0.05" + sanitizer_preload() + " timeout 120 scanimage -d rysane -A 2>&1")
                      .c_str(),
                  "r");
  if (!p) return options;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) out.append(buffer, n);
  pclose(p);
  // scanimage prints the four scan area options by single letters. They are mapped back to their
  // SANE names so that fixed_id_of_name can find them.
  const std::map<std::string, std::string> short_names = {{"l", "tl-x"}, {"t", "tl-y"}, {"x", "br-x"}, {"y", "br-y"}};
  std::istringstream lines(out);
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    // An option's line starts with blanks and its dashes; description lines under it match neither
    // pattern and are passed over.
    if (std::regex_search(line, m, std::regex(R"(^\s+--([a-z0-9-]+))")))
      options[m[1]] = line;
    else if (std::regex_search(line, m, std::regex(R"(^\s+-([ltxy]) )")))
      options[short_names.at(m[1])] = line;
  }
  return options;
}

// Runs each test once per model family. The expected options are read by scanimage first, in a
// separate process, and only then is the same device plugged into this process and the source
// opened on it.
class CustomCaps : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    device_ = family_device(GetParam(), 1);
    options_ = scanimage_options(device_);
    ASSERT_FALSE(options_.empty());
    // Has to come before the password is added, because the configuration file is read back and
    // written again with the login section at its end.
    prepare_environment("");
    // An administrator password of the test's own.
    write_file(data_folder() + "/config/debug.cfg", read_file(data_folder() + "/config/debug.cfg") +
                                                        "[login]\nadmin_password_hash=" +
                                                        kx::edition::hash_password("test-word") + "\n");
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(device_));
    ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
    ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  }
  void TearDown() override {
    s.close_source();
    kxsim::reset();
  }
  // The return code, the condition code, the id found in the record after the call, which can
  // differ from the one asked for, and the decoded container.
  struct answer {
    TW_UINT16 rc, cc, id;
    container value;
  };
  // The condition code is fetched straight after the call, before another operation can replace
  // it. The container is decoded before its handle is freed.
  answer ask(TW_UINT16 id, TW_UINT16 msg, TW_HANDLE container_in = nullptr, TW_UINT16 con_type = 0) {
    TW_CAPABILITY cap{id, con_type, container_in};
    answer a;
    a.rc = s.call(DG_CONTROL, DAT_CAPABILITY, msg, &cap);
    a.cc = s.status();
    a.id = cap.Cap;
    a.value = read_container(cap);
    // Frees a container the source made. One passed in stays with the caller, who still reads or
    // frees it after the call.
    if (cap.hContainer && cap.hContainer != container_in) s.free_handle(cap.hContainer);
    return a;
  }
  // Takes the allocator from the manager's entry points, so the block comes from the same memory
  // functions that the source and free_handle work with.
  TW_HANDLE allocate(size_t size) {
    TW_ENTRYPOINT e{};
    e.Size = sizeof(e);
    s.manager(DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &e);
    return e.DSM_MemAllocate(static_cast<TW_UINT32>(size));
  }
  // Login or logout with a TW_ARRAY of two TW_STR32.
  answer account(TW_UINT16 id, const std::string& user, const std::string& password) {
    // Two bytes of item type and four of count, followed by two 34-byte fields: the name at offset
    // 6 and the password at offset 40.
    TW_HANDLE h = allocate(6 + 2 * sizeof(TW_STR32));
    auto* p = static_cast<uint8_t*>(locked(h));
    const TW_UINT16 type = TWTY_STR32;
    const TW_UINT32 count = 2;
    memcpy(p, &type, 2);
    memcpy(p + 2, &count, 4);
    // The copy is limited to the field, so a 40-byte password fills all 34 bytes and has no
    // terminator.
    memcpy(p + 6, user.data(), std::min(user.size(), sizeof(TW_STR32)));
    memcpy(p + 6 + sizeof(TW_STR32), password.data(), std::min(password.size(), sizeof(TW_STR32)));
    const answer a = ask(id, MSG_SET, h, TWON_ARRAY);
    s.free_handle(h);
    return a;
  }

  nlohmann::json device_;
  std::map<std::string, std::string> options_;
  session s;
};

// Gets the set of ids in two independent ways, from scanimage's option names and by probing each
// id, and demands that they are equal. A capability too many fails just as a missing one does.
TEST_P(CustomCaps, EveryOptionWithAFixedIdIsACapabilityOfItsShape) {
  std::set<int> expected;
  for (const auto& option : options_) {
    const int id = fixed_id_of_name(option.first);
    if ((id >= 0x8801 && id <= 0x8848) || id == 0x8867) expected.insert(id);
  }
  ASSERT_FALSE(expected.empty());
  std::set<int> registered;
  // 31 is the sum of all five operation bits: get 1, set 2, get default 4, get current 8 and reset
  // 16. The ids between 0x8848 and 0x8867 are skipped because they are not options.
  for (int id = 0x8801; id <= 0x8867; ++id)
    if (id <= 0x8848 || id == 0x8867)
      if (s.query_support(static_cast<TW_UINT16>(id)) == 31) registered.insert(id);
  EXPECT_EQ(registered, expected);
  for (int never : {0x8829, 0x882A, 0x8837}) EXPECT_EQ(registered.count(never), 0u) << std::hex << never;

  // The answer's shape, range and items follow the option's description.
  std::smatch m;
  for (const auto& option : options_) {
    const int id = fixed_id_of_name(option.first);
    if (!expected.count(id)) continue;
    // scanimage marks options the driver can set itself with "auto|".
    const std::string line = std::regex_replace(option.second, std::regex("auto\\|"), "");
    const answer a = ask(static_cast<TW_UINT16>(id), MSG_GET);
    ASSERT_EQ(a.rc, TWRC_SUCCESS) << line;
    EXPECT_EQ(a.id, id) << line;
    // For a read-only option just the success and the id are checked, not the shape.
    if (line.find("[read-only]") != std::string::npos) continue;
    if (line.find("[=(yes|no)]") != std::string::npos) {
      EXPECT_EQ(a.value.type, TWON_ENUMERATION) << line;
      EXPECT_EQ(a.value.item_type, TWTY_BOOL) << line;
    } else if (std::regex_search(line, m, std::regex(R"((-?\d+(\.\d+)?)\.\.(-?\d+(\.\d+)?))"))) {
      // The scan count is inactive in continuous mode and then answers its -1 alone.
      if (line.find("[inactive]") != std::string::npos && a.value.type == TWON_ONEVALUE) {
        EXPECT_EQ(a.value.items.at(0), -1) << line;
        continue;
      }
      EXPECT_EQ(a.value.type, TWON_RANGE) << line;
      // Group 2 holds the decimals of the lower bound, which is why the upper bound is group 3.
      // The tolerance covers the limited number of decimals in the printed text.
      EXPECT_NEAR(a.value.min, std::stod(m[1]), 0.001) << line;
      EXPECT_NEAR(a.value.max, std::stod(m[3]), 0.001) << line;
      // The current value scanimage shows in brackets.
      std::smatch c;
      // An option that shows no number in brackets, such as an inactive one, has its current value
      // left unchecked.
      if (std::regex_search(line, c, std::regex(R"(\[(-?\d+(\.\d+)?)\])"))) {
        EXPECT_NEAR(a.value.range_current, std::stod(c[1]), 0.001) << line;
      }
    } else if (std::regex_search(line, m, std::regex(R"(--[a-z0-9-]+ ([^\[]*\|[^\[]*) \[)"))) {
      EXPECT_EQ(a.value.type, TWON_ENUMERATION) << line;
      const std::string list = m[1];
      size_t listed = 0;
      std::istringstream pieces(list);
      for (std::string piece; std::getline(pieces, piece, '|');) listed += !piece.empty();
      // The choices are either numbers or texts, so one of the two vectors is empty and the sum is
      // the number of choices.
      EXPECT_EQ(a.value.items.size() + a.value.texts.size(), listed) << line;
    }
  }

  // A legacy id exists exactly with its current one and answers as it does,
  // under the current id.
  const std::pair<TW_UINT16, TW_UINT16> legacy[] = {
      {0x8094, 0x881A}, {0x8005, 0x8831}, {0x8004, 0x882B}, {0x8098, 0x8825}, {0x8099, 0x8824}, {0x8100, 0x8823},
      {0x8018, 0x8829}, {0x8101, 0x880D}, {0x8102, 0x880E}, {0x8026, 0x8805}, {0x8095, 0x8806}, {0x8006, 0x8834},
      {0x8021, 0x8835}, {0x8090, 0x882D}, {0x8096, 0x8832}, {0x8016, 0x8822}, {0x8108, 0x881B}, {0x8109, 0x8807},
      {0x8110, 0x8808}, {0x8103, 0x8815}, {0x8112, 0x8801}};
  for (const auto& pair : legacy) {
    // An id that this family does not register must be missing under its legacy number too. 0x8018
    // is one such case on every family, since 0x8829 is never registered.
    const bool current = registered.count(pair.second) > 0;
    EXPECT_EQ(s.query_support(pair.first), current ? 31 : 0) << std::hex << pair.first;
    if (!current) continue;
    const answer old_id = ask(pair.first, MSG_GET), new_id = ask(pair.second, MSG_GET);
    EXPECT_EQ(old_id.id, pair.second) << std::hex << pair.first;
    EXPECT_EQ(old_id.value.type, new_id.value.type) << std::hex << pair.first;
    EXPECT_EQ(old_id.value.items, new_id.value.items) << std::hex << pair.first;
    EXPECT_EQ(old_id.value.texts, new_id.value.texts) << std::hex << pair.first;
    EXPECT_EQ(old_id.value.current, new_id.value.current) << std::hex << pair.first;
  }
}

// A value beyond either end of an option's range is clamped by the driver
// and the set answers success; the count and the scan mode switch each other.
TEST_P(CustomCaps, RangesClampAndTheScanCountSwitchesTheScanMode) {
  const int scan_mode = fixed_id_of_name("scan-mode"), scan_count = fixed_id_of_name("scan-count");
  int ranges = 0;
  for (const auto& option : options_) {
    const int id = fixed_id_of_name(option.first);
    // The scan count is left out here because setting it also changes the scan mode; it is tested
    // on its own further down.
    if (id < 0x8801 || id > 0x8848 || id == scan_count || s.query_support(static_cast<TW_UINT16>(id)) != 31) continue;
    const answer range = ask(static_cast<TW_UINT16>(id), MSG_GET);
    if (range.value.type != TWON_RANGE) continue;
    ++ranges;
    const bool fixed = range.value.item_type == TWTY_FIX32;
    // Tries one step outside each end: a range of 1 to 20 is set to 0 and then to 21, and must
    // read back 1 and 20.
    for (const double beyond : {range.value.min - 1, range.value.max + 1}) {
      TW_HANDLE h = allocate(sizeof(TW_ONEVALUE));
      auto* one = static_cast<TW_ONEVALUE*>(locked(h));
      one->ItemType = range.value.item_type;
      // The whole part comes first in memory and so belongs in the low half of the item. For 1.5,
      // n is 0x18000, whole is 1, frac is 0x8000 and the item is 0x80000001.
      if (fixed) {
        const int32_t n = static_cast<int32_t>(std::lround(beyond * 65536));
        const TW_UINT16 whole = static_cast<TW_UINT16>(n >> 16), frac = static_cast<TW_UINT16>(n & 0xFFFF);
        const TW_UINT32 item = whole | static_cast<TW_UINT32>(frac) << 16;
        one->Item = item;
      } else {
        // Goes through a signed integer first, because converting a negative double directly to an
        // unsigned type is undefined.
        one->Item = static_cast<TW_UINT32>(static_cast<int32_t>(beyond));
      }
      const answer set = ask(static_cast<TW_UINT16>(id), MSG_SET, h, TWON_ONEVALUE);
      s.free_handle(h);
      EXPECT_EQ(set.rc, TWRC_SUCCESS) << option.first << " " << beyond;
      const answer now = ask(static_cast<TW_UINT16>(id), MSG_GETCURRENT);
      const double end = beyond < range.value.min ? range.value.min : range.value.max;
      // Integers must match the end exactly; a Fix32 may be off by one unit of its fraction.
      EXPECT_NEAR(now.value.items.at(0), end, fixed ? 1.0 / 65536 : 0) << option.first << " " << beyond;
    }
  }
  // Keeps the loop from passing without having tested anything, should the filters above leave out
  // the ranges.
  EXPECT_GT(ranges, 5);

  // The count reads -1 while the mode scans continuously; a count sets the
  // mode to a given number of sheets, -1 puts it back.
  const answer modes = ask(static_cast<TW_UINT16>(scan_mode), MSG_GET);
  ASSERT_EQ(modes.value.texts.size(), 2u);
  // Relies on the order of the two choices: continuous scanning first, a given number of sheets
  // second. The texts are taken from the answer and not written out here.
  const std::string continuous = modes.value.texts[0], counted = modes.value.texts[1];
  auto mode_now = [&] { return ask(static_cast<TW_UINT16>(scan_mode), MSG_GETCURRENT).value.texts.at(0); };
  auto set_count = [&](int32_t n) {
    TW_HANDLE h = allocate(sizeof(TW_ONEVALUE));
    *static_cast<TW_ONEVALUE*>(locked(h)) = TW_ONEVALUE{TWTY_INT32, static_cast<TW_UINT32>(n)};
    const answer a = ask(static_cast<TW_UINT16>(scan_count), MSG_SET, h, TWON_ONEVALUE);
    s.free_handle(h);
    return a.rc;
  };
  // The steps build on each other: from continuous with -1, a count of 10 switches the mode, and
  // -1 has to restore both values.
  ASSERT_EQ(mode_now(), continuous);
  EXPECT_EQ(ask(static_cast<TW_UINT16>(scan_count), MSG_GETCURRENT).value.items.at(0), -1);
  ASSERT_EQ(set_count(10), TWRC_SUCCESS);
  EXPECT_EQ(mode_now(), counted);
  EXPECT_EQ(ask(static_cast<TW_UINT16>(scan_count), MSG_GETCURRENT).value.items.at(0), 10);
  ASSERT_EQ(set_count(-1), TWRC_SUCCESS);
  EXPECT_EQ(mode_now(), continuous);
  EXPECT_EQ(ask(static_cast<TW_UINT16>(scan_count), MSG_GETCURRENT).value.items.at(0), -1);
}

TEST_P(CustomCaps, DeviceInformationComesFromTheDevice) {
  // The masks add up operation bits: 8 is get current alone, 2 is set alone, and 24 is get current
  // with reset.
  const struct {
    TW_UINT16 id;
    TW_INT32 support;
  } supports[] = {{0x8849, 8}, {0x884A, 8}, {0x8854, 8}, {0x8852, 8}, {0x8851, 2}, {0x9900, 2}, {0x9901, 2},
                  {0x9902, 24}, {0x9903, 24}, {0x9904, 24}};
  for (const auto& row : supports) EXPECT_EQ(s.query_support(row.id), row.support) << std::hex << row.id;
  // Get default is bit 4, which the mask 8 of this id does not contain.
  EXPECT_EQ(ask(0x8849, MSG_GETDEFAULT).cc, TWCC_CAPUNSUPPORTED);

  // Comparing whole vectors also proves that there is exactly one item. The number is taken as a
  // double because the reader stores every number that way.
  EXPECT_EQ(ask(0x8852, MSG_GETCURRENT).value.items, std::vector<double>{device_["vendor_id"].get<double>()});
  EXPECT_EQ(ask(0x8853, MSG_GETCURRENT).value.items, std::vector<double>{device_["product_id"].get<double>()});
  EXPECT_EQ(ask(0x1024, MSG_GETCURRENT).value.texts, std::vector<std::string>{device_["serial"]});
  // This id is a second way to the serial number, and the answer comes back under 0x1024.
  const answer serial_copy = ask(0x8856, MSG_GET);
  EXPECT_EQ(serial_copy.id, 0x1024);
  EXPECT_EQ(serial_copy.value.texts, std::vector<std::string>{device_["serial"]});
  EXPECT_EQ(ask(0x8025, MSG_GETCURRENT).value.texts, std::vector<std::string>{device_["firmware"]});
  EXPECT_FALSE(ask(0x8854, MSG_GETCURRENT).value.texts.at(0).empty());

  // Reading the login id gives the form to fill in, an array of two texts in the layout that
  // account sends.
  const answer login_form = ask(0x9900, MSG_GET);
  EXPECT_EQ(login_form.value.type, TWON_ARRAY);
  EXPECT_EQ(login_form.value.texts, (std::vector<std::string>{"", ""}));
}

// Walks through the login states in order: denied, logged in, reset, logged out and denied again.
// The steps depend on each other, so one cannot be moved alone.
TEST_P(CustomCaps, TheRollerCountIsClearedOnlyAfterLoginAndNeverByResetAll) {
  EXPECT_EQ(ask(0x9902, MSG_RESET).cc, TWCC_DENIED);
  // A name or password that is too long is refused as a bad value and not as denied, so the length
  // error can be told from a failed login.
  EXPECT_EQ(account(0x9900, std::string(32, 'a'), "test-word").cc, TWCC_BADVALUE) << "a name of 32 bytes";
  EXPECT_EQ(account(0x9900, kx::edition::admin_user_name, std::string(40, 'p')).cc, TWCC_BADVALUE);
  ASSERT_EQ(account(0x9900, kx::edition::admin_user_name, "test-word").rc, TWRC_SUCCESS);

  // The driver's log into a file of the application's choice.
  const std::string path = test_root() + "/driver-log.txt";
  // Two bytes of item type and a 256-byte text field. Clearing the block gives the path its
  // terminator, so the path has to be shorter than the field.
  TW_HANDLE h = allocate(258);
  memset(locked(h), 0, 258);
  const TW_UINT16 type = TWTY_STR255;
  memcpy(locked(h), &type, 2);
  memcpy(static_cast<uint8_t*>(locked(h)) + 2, path.c_str(), path.size());
  // Here get current takes a container in: the application names the target file in it. ask does
  // not free that container, so it is released below.
  const answer log = ask(0x9903, MSG_GETCURRENT, h, TWON_ONEVALUE);
  s.free_handle(h);
  EXPECT_EQ(log.rc, TWRC_SUCCESS);
  EXPECT_FALSE(read_file(path).empty());

  // The count is read before the general reset to have something to compare with; the reset of
  // this one capability afterwards must bring it to 0.
  const double rolls = ask(0x9902, MSG_GETCURRENT).value.items.at(0);
  ASSERT_EQ(ask(0x1005, MSG_RESETALL).rc, TWRC_SUCCESS);
  EXPECT_EQ(ask(0x9902, MSG_GETCURRENT).value.items.at(0), rolls) << "a reset of all defaults kept the count";
  EXPECT_FALSE(read_file(path).empty());
  EXPECT_EQ(ask(0x9902, MSG_RESET).rc, TWRC_SUCCESS);
  EXPECT_EQ(ask(0x9902, MSG_GETCURRENT).value.items.at(0), 0);
  // The driver ends the session of the same name and password, or of empty texts.
  EXPECT_EQ(account(0x9901, kx::edition::admin_user_name, "other-word").cc, TWCC_DENIED);
  EXPECT_EQ(account(0x9901, kx::edition::admin_user_name, "test-word").rc, TWRC_SUCCESS);
  EXPECT_EQ(ask(0x9902, MSG_RESET).cc, TWCC_DENIED) << "logged out";
  // A second login is needed because the logout with empty texts can only be shown on an open
  // session.
  ASSERT_EQ(account(0x9900, kx::edition::admin_user_name, "test-word").rc, TWRC_SUCCESS);
  EXPECT_EQ(account(0x9901, "", "").rc, TWRC_SUCCESS);
  EXPECT_EQ(ask(0x9902, MSG_RESET).cc, TWCC_DENIED) << "logged out with empty texts";
}

// What sets the option sets apart in the third block: how many of its rows
// each registers, the shape of the hole-search shares and the lower end of
// the background noise width (0x8824), which the Eskel-Fremo set starts at 2.
TEST_P(CustomCaps, TheThirdBlockFollowsTheOptionSet) {
  const struct {
    const char* family;
    int rows;
    bool hole_list;
    int noise_min;
  } sets[] = {{"fremo", 17, true, 1},
              {"eskel-fremo", 23, false, 2},
              {"brelo", 14, false, 1},
              {"cindra", 12, false, 1},
              {"dulvar", 12, false, 1}};
  // The names are compared as strings, since comparing the two char pointers would compare
  // addresses.
  const auto* set = std::find_if(std::begin(sets), std::end(sets),
                                 [](const auto& row) { return std::string(row.family) == GetParam(); });
  // A family added to the test parameters but not to this table stops here, before the end pointer
  // is read through.
  ASSERT_NE(set, std::end(sets));
  int rows = 0;
  for (int id = 0x8832; id <= 0x8867; ++id)
    if ((id <= 0x8848 || id == 0x8867) && s.query_support(static_cast<TW_UINT16>(id)) == 31) ++rows;
  EXPECT_EQ(rows, set->rows);

  // The same four shares are a list of three values in one set and a range in the others. 0.05 has
  // no exact Fix32 form: 3276.8 rounds to 3277, which is 0.050003, hence the tolerance of one
  // unit.
  for (TW_UINT16 id : {0x8840, 0x8842, 0x8844, 0x8846}) {
    const answer a = ask(id, MSG_GET);
    ASSERT_EQ(a.rc, TWRC_SUCCESS) << std::hex << id;
    EXPECT_EQ(a.value.item_type, TWTY_FIX32) << std::hex << id;
    if (set->hole_list) {
      EXPECT_EQ(a.value.type, TWON_ENUMERATION) << std::hex << id;
      EXPECT_EQ(a.value.items.size(), 3u) << std::hex << id;
    } else {
      ASSERT_EQ(a.value.type, TWON_RANGE) << std::hex << id;
      EXPECT_EQ(a.value.min, 0.0) << std::hex << id;
      EXPECT_NEAR(a.value.max, 0.5, 1.0 / 65536) << std::hex << id;
      EXPECT_NEAR(a.value.step, 0.05, 1.0 / 65536) << std::hex << id;
    }
  }

  // 0x8099 is the legacy id of 0x8824, so both must give the same range and both must answer as
  // 0x8824.
  for (TW_UINT16 id : {0x8824, 0x8099}) {
    const answer noise = ask(id, MSG_GET);
    ASSERT_EQ(noise.value.type, TWON_RANGE) << std::hex << id;
    EXPECT_EQ(noise.id, 0x8824);
    EXPECT_EQ(noise.value.min, set->noise_min) << std::hex << id;
    EXPECT_EQ(noise.value.max, 20) << std::hex << id;
  }
  // The value 1 suits both kinds of set: where the range starts at 1 it is kept, and where it
  // starts at 2 it is clamped to 2, so the result is noise_min either way.
  TW_HANDLE h = allocate(sizeof(TW_ONEVALUE));
  *static_cast<TW_ONEVALUE*>(locked(h)) = TW_ONEVALUE{TWTY_INT32, 1};
  EXPECT_EQ(ask(0x8824, MSG_SET, h, TWON_ONEVALUE).rc, TWRC_SUCCESS);
  s.free_handle(h);
  EXPECT_EQ(ask(0x8824, MSG_GETCURRENT).value.items, std::vector<double>{static_cast<double>(set->noise_min)});
}

// Help, and the logs written into a file the application names: the device
// log exists on the Fremo family only, and a file that cannot be written is
// an operation error that leaves the application's container as it was.
TEST_P(CustomCaps, HelpAndTheLogsIntoFiles) {
  EXPECT_EQ(s.query_support(0x8851), 2);
  EXPECT_EQ(ask(0x8851, MSG_SET, nullptr, TWON_ONEVALUE).rc, TWRC_FAILURE) << "a set needs a container";
  // The item 0 is a valid container, which separates this accepted set from the one just above
  // that fails for having none.
  TW_HANDLE none = allocate(sizeof(TW_ONEVALUE));
  *static_cast<TW_ONEVALUE*>(locked(none)) = TW_ONEVALUE{TWTY_INT32, 0};
  EXPECT_EQ(ask(0x8851, MSG_SET, none, TWON_ONEVALUE).rc, TWRC_SUCCESS) << "no help document is installed";
  s.free_handle(none);
  const answer help = ask(0x8851, MSG_GET);
  EXPECT_EQ(help.rc, TWRC_SUCCESS);
  EXPECT_EQ(help.value.items, std::vector<double>{0});
  EXPECT_EQ(ask(0x8851, MSG_GETCURRENT).cc, TWCC_CAPUNSUPPORTED);

  ASSERT_EQ(account(0x9900, kx::edition::admin_user_name, "test-word").rc, TWRC_SUCCESS);
  // Checks the container after the call whether or not the log could be written, then frees it, so
  // callers need to look at the codes alone.
  auto log_into = [&](TW_UINT16 id, const std::string& path) {
    TW_HANDLE h = allocate(258);
    memset(locked(h), 0, 258);
    const TW_UINT16 type = TWTY_STR255;
    memcpy(locked(h), &type, 2);
    memcpy(static_cast<uint8_t*>(locked(h)) + 2, path.c_str(), path.size());
    const answer a = ask(id, MSG_GETCURRENT, h, TWON_ONEVALUE);
    EXPECT_EQ(std::string(static_cast<const char*>(locked(h)) + 2), path) << "the application's container stays";
    s.free_handle(h);
    return a;
  };
  // The folder is not created, so the file cannot be opened even by a user with all rights.
  const std::string unwritable = test_root() + "/no-such-folder/log.txt";
  for (TW_UINT16 id : {0x9903, 0x9904}) {
    const answer failed = log_into(id, unwritable);
    EXPECT_EQ(failed.rc, TWRC_FAILURE) << std::hex << id;
    EXPECT_EQ(failed.cc, TWCC_OPERATIONERROR) << std::hex << id;
  }
  const std::string path = test_root() + "/device-log.txt";
  // Removes a file left by an earlier run, so that any content found afterwards was written by
  // this call.
  unlink(path.c_str());
  const answer device_log = log_into(0x9904, path);
  // The search matches both fremo and eskel-fremo, the two families expected to have a device log.
  const bool fremo_family = std::string(GetParam()).find("fremo") != std::string::npos;
  if (fremo_family) {
    EXPECT_EQ(device_log.rc, TWRC_SUCCESS);
    EXPECT_FALSE(read_file(path).empty());
  } else {
    EXPECT_EQ(device_log.rc, TWRC_FAILURE);
    EXPECT_EQ(device_log.cc, TWCC_OPERATIONERROR);
  }
  EXPECT_EQ(ask(0x9904, MSG_GET).value.texts, std::vector<std::string>{""});
}

INSTANTIATE_TEST_SUITE_P(EachFamily, CustomCaps,
                         ::testing::Values("fremo", "eskel-fremo", "brelo", "cindra", "dulvar"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           // Test names may hold only letters, digits and underscores, so
                           // eskel-fremo becomes eskel_fremo.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
