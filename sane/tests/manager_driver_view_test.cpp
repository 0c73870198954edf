// What the layer sends to the driver and how it copes with what the driver
// answers: kx_scanner_get_parameter and kx_scanner_control of the real driver
// are wrapped, to record activity notices and to give one option a damaged or
// oversized description.
#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "manager_fixture.h"
#include "sane_manager.h"

namespace {

// One recorded activity notice. Names and values are copied out during the driver call, so a test
// can look at them after the caller's record is gone; -1 means that no state was recorded.
struct notice {
  std::string option;
  int active = -1;
  std::vector<std::pair<std::string, unsigned char>> references;  // name, first value byte
};

// What the tests tell the wrappers to fake and what the wrappers record for them. Both sides take
// the lock for each access, since the layer may call the driver from a thread of its own.
struct driver_view {
  std::mutex lock;
  std::vector<notice> notices;
  int number = 0;  // the option whose description is replaced; 0: none
  int hidden = 0;  // options the driver's count leaves out at its end
  std::string name;
  std::string text;
};

driver_view view;

template <typename F>
F real(const char* symbol) {
  // RTLD_NEXT finds the next definition after this one in the search order, which is the driver's.
  // A plain lookup by name could return the wrapper itself and recurse without end.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

}  // namespace

// Takes the driver's place for two questions: the option count, which it can lower, and the
// description of one chosen option, which it answers from view.text. Anything else is forwarded
// unchanged.
extern "C" int kx_scanner_get_parameter(kx_scanner* handle, const char* name, void* data, int* len,
                                        int* id) {
  using fn = int (*)(kx_scanner*, const char*, void*, int*, int*);
  static const fn next = real<fn>("kx_scanner_get_parameter");
  std::string text;
  int number = 0;
  {
    std::lock_guard<std::mutex> guard(view.lock);
    // With neither a name nor a buffer the call asks for the option count, returned through len.
    // Lowering it makes the last options disappear without touching their descriptions.
    if (!name && !data && len && view.hidden) {
      const int status = next(handle, name, data, len, id);
      *len -= view.hidden;
      return status;
    }
    // The name argument carries either a small option number or a real string pointer. The 0x10000
    // test has to come before the comparison with view.name, which would otherwise read through a
    // number such as 12.
    const auto key = reinterpret_cast<uintptr_t>(name);
    if (view.number > 0 && handle &&
        (key == static_cast<uintptr_t>(view.number) || (key >= 0x10000 && view.name == name))) {
      // The text is copied under the lock, so the answer below can be built after the lock is
      // released.
      text = view.text;
      number = view.number;
    }
  }
  if (!number) return next(handle, name, data, len, id);
  if (id) *id = number;
  // The terminating zero counts: a text of 10 bytes needs 11. A missing or short buffer gets the
  // needed size and SCANNER_ERR_INSUFFICIENT_MEMORY, so the caller can allocate and ask again.
  const int needed = static_cast<int>(text.size()) + 1;
  if (!len) return SCANNER_ERR_INVALID_PARAMETER;
  if (!data || *len < needed) {
    *len = needed;
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  }
  memcpy(data, text.c_str(), static_cast<size_t>(needed));
  *len = needed;
  return SCANNER_ERR_OK;
}

// Records activity notices on their way to the driver. Every call, recorded or not, is then
// forwarded with its arguments unchanged, so the real driver still acts on it.
extern "C" int kx_scanner_control(kx_scanner* handle, unsigned code, void* data, unsigned* len) {
  using fn = int (*)(kx_scanner*, unsigned, void*, unsigned*);
  static const fn next = real<fn>("kx_scanner_control");
  if (code == SANE_IO_CODE_OPTION_ACTIVITY && data) {
    const auto* record = static_cast<const option_activity_notice*>(data);
    notice n;
    // The length is limited to the field, since a name that fills it would have no terminating
    // zero.
    n.option.assign(record->name, strnlen(record->name, sizeof(record->name)));
    n.active = record->active;
    for (int i = 0; i < record->count; ++i) {
      const option_activity_value& v = record->values[i];
      // Only the first byte of a value is kept, enough to tell a bool's 0 from 1. A null value is
      // recorded as 0xFF, which is neither.
      n.references.emplace_back(std::string(v.name, strnlen(v.name, sizeof(v.name))),
                                v.value ? *static_cast<const unsigned char*>(v.value) : 0xFF);
    }
    std::lock_guard<std::mutex> guard(view.lock);
    view.notices.push_back(std::move(n));
  }
  return next(handle, code, data, len);
}

namespace sane_test {
namespace {

class DriverView : public manager_test {
 protected:
  void TearDown() override {
    // The device is closed while the faked view still stands; only then is the view reset, so the
    // next test starts with the driver's own answers.
    manager_test::TearDown();
    std::lock_guard<std::mutex> guard(view.lock);
    view.number = 0;
    view.hidden = 0;
    view.notices.clear();
  }

  // Swapping empties the log, so each call returns just the notices that arrived since the one
  // before.
  std::vector<notice> take_notices() {
    std::lock_guard<std::mutex> guard(view.lock);
    std::vector<notice> taken;
    taken.swap(view.notices);
    return taken;
  }

  // Opens the device again with the driver describing `name` by `text`.
  void reopen_with(const char* name, const std::string& text) {
    // The number has to be found while the device is still open, because the search goes through
    // its handle.
    const int number = number_of(name);
    ASSERT_GT(number, 0) << name;
    sane_rysane_close(handle_);
    // Cleared so that a failed open below does not leave TearDown closing the old handle a second
    // time.
    handle_ = nullptr;
    {
      std::lock_guard<std::mutex> guard(view.lock);
      view.name = name;
      view.text = text;
      view.number = number;
    }
    ASSERT_EQ(sane_rysane_open("", &handle_), SANE_STATUS_GOOD);
  }
};

TEST_F(DriverView, OneActivityNoticePerOptionThatFlips) {
  // Drops any notices from opening the device, so the later counts cover the test's own changes
  // alone.
  take_notices();
  SANE_Int info = -1;
  ASSERT_EQ(set_word("brightness", 100, &info), SANE_STATUS_GOOD);
  EXPECT_EQ(info, 0);
  EXPECT_TRUE(take_notices().empty());

  ASSERT_EQ(set_word("is-check-dog-ear", SANE_TRUE, &info), SANE_STATUS_GOOD);
  EXPECT_EQ(info, SANE_INFO_RELOAD_OPTIONS);
  // The same pointer is checked again after the option is switched off, so this also relies on the
  // descriptor being updated in place.
  const SANE_Option_Descriptor* level = descriptor("dog-ear-size");
  ASSERT_NE(level, nullptr);
  EXPECT_FALSE(level->cap & SANE_CAP_INACTIVE);
  std::vector<notice> notices = take_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].option, "dog-ear-size");
  EXPECT_EQ(notices[0].active, 1);
  ASSERT_EQ(notices[0].references.size(), 1u);
  EXPECT_EQ(notices[0].references[0].first, "is-check-dog-ear");
  EXPECT_EQ(notices[0].references[0].second, 1);  // a bool goes as one byte

  ASSERT_EQ(set_word("is-check-dog-ear", SANE_FALSE, &info), SANE_STATUS_GOOD);
  EXPECT_EQ(info, SANE_INFO_RELOAD_OPTIONS);
  EXPECT_TRUE(level->cap & SANE_CAP_INACTIVE);
  notices = take_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].active, 0);
  ASSERT_EQ(notices[0].references.size(), 1u);
  EXPECT_EQ(notices[0].references[0].second, 0);
}

TEST_F(DriverView, AnOptionWhoseDescriptionIsDamagedStillHasADescriptor) {
  // The description breaks off after "size":, so it is not valid JSON and gives neither a title
  // nor a size.
  reopen_with("filter", R"("filter":{"type":"string","size":)");
  const int count = option_count();
  for (int i = 1; i < count; ++i) ASSERT_NE(sane_rysane_get_option_descriptor(handle_, i), nullptr) << i;
  const SANE_Option_Descriptor* filter = descriptor("filter");
  ASSERT_NE(filter, nullptr);
  // The option stays as an inactive group, which keeps its number taken and the later options in
  // place; reading a value from it is refused.
  EXPECT_EQ(filter->type, SANE_TYPE_GROUP);
  EXPECT_TRUE(filter->cap & SANE_CAP_INACTIVE);
  SANE_Word value = 0;
  EXPECT_EQ(sane_rysane_control_option(handle_, number_of("filter"), SANE_ACTION_GET_VALUE, &value, nullptr),
            SANE_STATUS_UNSUPPORTED);
  // The options after it are still there, the added ones last.
  for (const char* added : {"duplex", "source", "page-width", "page-height"})
    EXPECT_GE(number_of(added), count - 4) << added;
}

TEST_F(DriverView, TextsLongerThanTheOptionSizeStayInsideTheFrontendsBuffer) {
  reopen_with("filter", R"("filter":{"type":"string","title":"Filter","size":8,)"
                        R"("cur":"a current text far longer than eight bytes",)"
                        R"("default":"a default text also longer than eight bytes"})");
  const SANE_Option_Descriptor* filter = descriptor("filter");
  ASSERT_NE(filter, nullptr);
  ASSERT_EQ(filter->size, 8);
  // Eight bytes hold seven characters and the zero, hence "a curre". A ninth byte written would
  // land on the inaccessible page and fault.
  guarded_buffer current(8);
  ASSERT_EQ(sane_rysane_control_option(handle_, number_of("filter"), SANE_ACTION_GET_VALUE, current.data(),
                                       nullptr),
            SANE_STATUS_GOOD);
  EXPECT_STREQ(current.data(), "a curre");
  guarded_buffer fallback(8);
  ASSERT_EQ(sane_rysane_control_option(handle_, number_of("filter"), SANE_ACTION_GET_DEFAULT_VALUE,
                                       fallback.data(), nullptr),
            SANE_STATUS_GOOD);
  EXPECT_STREQ(fallback.data(), "a defau");
}

TEST_F(DriverView, AnOptionTheDriverStopsListingKeepsItsDescriptor) {
  // The driver's last option: the three added ones follow it.
  const int last = option_count() - 4;
  // With a count of 50 the numbers run from 1 to 49; the added options take 47 to 49, which leaves
  // 46 as the driver's last.
  const SANE_Option_Descriptor* dropped = sane_rysane_get_option_descriptor(handle_, last);
  ASSERT_NE(dropped, nullptr);
  // Copied as a string, so the comparison after the reload does not depend on the descriptor's own
  // text pointer.
  const std::string name = dropped->name;
  {
    std::lock_guard<std::mutex> guard(view.lock);
    view.hidden = 1;
  }
  sane_manager::instance()->reload_options(nullptr);
  // A frontend holding it may still read it.
  EXPECT_EQ(dropped->name, name);
  {
    std::lock_guard<std::mutex> guard(view.lock);
    view.hidden = 0;
  }
  sane_manager::instance()->reload_options(nullptr);
  // Once the driver lists the option again it must get its old descriptor back, not a new one at
  // another address.
  EXPECT_EQ(sane_rysane_get_option_descriptor(handle_, last), dropped);
}

}  // namespace
}  // namespace sane_test
