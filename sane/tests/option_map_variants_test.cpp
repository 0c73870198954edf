// The id map and value reports of devices whose option lists differ from
// the emulated device's: the driver's option texts are renamed, or their
// constraints replaced, on their way to the layer, and the driver object
// opens its device again.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "option_test_device.h"

using namespace option_test;

namespace {

std::mutex renames_lock;
std::vector<std::pair<std::string, std::string>> renames;  // name -> name of at most its length
// option -> the JSON text that replaces the value of its "range", no longer
// than the original one
std::vector<std::pair<std::string, std::string>> ranges;

// Puts the replacement over the value of "range" in the option's JSON text,
// blanks filling the rest.
void replace_range(char* text, size_t length, const std::string& replacement) {
  const std::string json(text, length);
  const size_t key = json.find("\"range\":");
  if (key == std::string::npos) return;
  const size_t from = key + strlen("\"range\":");
  const size_t to = json.find(json[from] == '{' ? '}' : ']', from);
  if (to == std::string::npos) return;
  std::string value = replacement;
  if (value.size() > to + 1 - from) return;
  value.resize(to + 1 - from, ' ');
  memcpy(text + from, value.data(), value.size());
}

}  // namespace

extern "C" int kx_scanner_get_parameter(kx_scanner* driver, const char* name, void* data, int* len, int* id) {
  using get_fn = int (*)(kx_scanner*, const char*, void*, int*, int*);
  static const auto real = reinterpret_cast<get_fn>(dlsym(RTLD_NEXT, "kx_scanner_get_parameter"));
  const int status = real(driver, name, data, len, id);
  if (status != SCANNER_ERR_OK || !data || !len) return status;
  std::lock_guard<std::mutex> lock(renames_lock);
  char* text = static_cast<char*>(data);
  const size_t text_length = strnlen(text, static_cast<size_t>(*len));
  for (const auto& r : ranges) {
    const std::string quoted = "\"" + r.first + "\":";
    if (strncmp(text, quoted.c_str(), quoted.size()) == 0) replace_range(text, text_length, r.second);
  }
  for (const auto& r : renames) {
    const std::string quoted = "\"" + r.first + "\":";
    if (static_cast<size_t>(*len) < quoted.size() || strncmp(text, quoted.c_str(), quoted.size()) != 0) continue;
    // The same length: the new name, then blanks before the colon.
    std::string replaced = "\"" + r.second + "\"";
    replaced.resize(quoted.size() - 1, ' ');
    memcpy(text, replaced.data(), replaced.size());
    break;
  }
  return status;
}

namespace {

class OptionMapVariants : public ::testing::Test {
 protected:
  void reopen(std::vector<std::pair<std::string, std::string>> with,
              std::vector<std::pair<std::string, std::string>> with_ranges = {}) {
    {
      std::lock_guard<std::mutex> lock(renames_lock);
      renames = std::move(with);
      ranges = std::move(with_ranges);
    }
    ASSERT_EQ(device().object->open(), 0);
  }
  void TearDown() override {
    reopen({});
    restore_defaults();
  }
  ISaneInvoker& dev() { return *device().invoker; }
};

bool collect_id(unsigned id, void* param) {
  static_cast<std::vector<unsigned>*>(param)->push_back(id);
  return true;
}

TEST_F(OptionMapVariants, MissingOptionsLeaveTheirGettersAndDerivedOptionsOut) {
  reopen({{"multiout-type", "multiout-typx"},
          {"binary-threshold", "binary-thresholx"},
          {"filter", "filtex"},
          {"is-rid-hole-l", "is-rid-hole"}});
  EXPECT_EQ(dev().get_option_multiout_type(), -1);
  EXPECT_EQ(dev().get_option_ex_multiout_type(), -1);
  EXPECT_EQ(dev().get_option_ex_pixel_type(), 768) << "the first derived option registered";
  EXPECT_EQ(dev().get_option_ex_auto_color(), 769);
  EXPECT_EQ(dev().get_option_ex_color_filter(), -1);
  EXPECT_EQ(dev().get_option_ex_color_enhance(), -1);

  // The fixed id stands in for a missing "binary-threshold", unknown to the map.
  EXPECT_EQ(dev().get_option_binary_threshold(), SANE_OPT_ID_BINARY_THRESHOLD);
  std::vector<unsigned> ids;
  dev().enum_options(&collect_id, &ids);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), unsigned{SANE_OPT_ID_BINARY_THRESHOLD}), 0);
  EXPECT_FALSE(dev().get_option_info(SANE_OPT_ID_BINARY_THRESHOLD, nullptr, nullptr, nullptr));
  bool ok = true;
  EXPECT_TRUE(read(SANE_OPT_ID_BINARY_THRESHOLD, value_kind::integer, &ok).empty());
  EXPECT_FALSE(ok);

  // A whole-page hole switch: no stand-ins.
  const int hole = dev().get_option_is_rid_hole();
  EXPECT_GT(hole, 0);
  EXPECT_LT(hole, 768);
  EXPECT_EQ(dev().get_option_is_rid_hole_l(), -1);
  EXPECT_EQ(dev().get_option_search_hole_range(), -1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), unsigned{SANE_OPT_ID_IS_RID_HOLE}), 1);

  // The four derived options of "page" are logged with their ids.
  const std::string log = twain_log_text();
  EXPECT_NE(log.find("handle_ex_duplex of id: " + std::to_string(dev().get_option_ex_duplex()) + "\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("handle_ex_page_fold of id: " + std::to_string(dev().get_option_ex_page_fold()) + "\r\n"),
            std::string::npos);
}

TEST_F(OptionMapVariants, HoleStandInsWithoutSideOptionsAreNotSupported) {
  reopen({{"is-rid-hole-l", "is-rid-hole-x"},
          {"is-rid-hole-r", "is-rid-hole-y"},
          {"search-hole-range-l", "search-hole-range-x"}});
  const int hole = dev().get_option_is_rid_hole();
  const int range = dev().get_option_search_hole_range();
  EXPECT_GE(hole, 768);
  EXPECT_EQ(range, hole + 1);
  bool ok = true;
  EXPECT_TRUE(read(hole, value_kind::boolean, &ok).empty());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(read(range, value_kind::real, &ok).empty());
  EXPECT_FALSE(ok);
  bool on = true;
  EXPECT_EQ(dev().set_value(hole, &on), SCANNER_ERR_DEVICE_NOT_SUPPORT);
  float ratio = 0.5f;
  EXPECT_EQ(dev().set_value(range, &ratio), SCANNER_ERR_DEVICE_NOT_SUPPORT);
  EXPECT_FALSE(dev().get_option_info(hole, nullptr, nullptr, nullptr));
}

// The report forms of constraints the device's own lists lack: a fixed-point
// value and a text without constraint, an integer list.
TEST_F(OptionMapVariants, ValueReportsOfConstraintsTheDeviceLacks) {
  reopen({}, {{"gamma", "null"}, {"fold-type", "null"}, {"contrast", "[1,4,7]"}});
  const report_case cases[] = {
      {"fixed point, no constraint", SANE_OPT_ID_GAMMA, value_kind::real, -1, {{"1.000", 3, 0}}},
      {"text, no list", SANE_OPT_ID_FOLD_TYPE, value_kind::text, -1, {{"左右对折", 3, 0}}},
      {"integer list", SANE_OPT_ID_CONTRAST, value_kind::integer, -1, {{"1", 0, 1}, {"4", 3, 1}, {"7", 0, 1}}},
      {"integer list stopped", SANE_OPT_ID_CONTRAST, value_kind::integer, 2, {{"1", 0, 1}, {"4", 3, 1}}},
  };
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(read(c.id, c.kind, &ok, c.stop_after), c.expected) << c.what;
    EXPECT_TRUE(ok) << c.what;
  }

  ASSERT_EQ(set_driver_word("gamma", SANE_FIX(2.0)), 0);
  EXPECT_EQ(read(SANE_OPT_ID_GAMMA, value_kind::real), (std::vector<seen>{{"2.000", 2, 0}, {"1.000", 1, 0}}));
  EXPECT_EQ(read(SANE_OPT_ID_GAMMA, value_kind::real, nullptr, 1), (std::vector<seen>{{"2.000", 2, 0}}));
  ASSERT_EQ(set_driver_text("page", "对折"), 0);
  ASSERT_EQ(set_driver_text("fold-type", "上下对折"), 0);
  EXPECT_EQ(read(SANE_OPT_ID_FOLD_TYPE, value_kind::text),
            (std::vector<seen>{{from_default_language("上下对折", nullptr), 2, 0},
                               {from_default_language("左右对折", nullptr), 1, 0}}));
  ASSERT_EQ(set_driver_word("contrast", 7), 0);
  EXPECT_EQ(read(SANE_OPT_ID_CONTRAST, value_kind::integer),
            (std::vector<seen>{{"1", 0, 1}, {"4", 1, 1}, {"7", 2, 1}}));
}

}  // namespace
