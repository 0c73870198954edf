// Descriptors and values through the exports, over the real driver.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lang.h"
#include "manager_fixture.h"
#include "sane_manager.h"

namespace sane_test {
namespace {

using SaneOptions = manager_test;

// Walks the numbers from 1 to the count minus one, each of which must have a descriptor, and
// checks that the numbers just outside the range, the count itself and -1, give null.
TEST_F(SaneOptions, OptionZeroCountsTheAddedOptionsAndNoneIsMissing) {
  const int count = option_count();
  ASSERT_GT(count, 10);
  const SANE_Option_Descriptor* zero = sane_rysane_get_option_descriptor(handle_, 0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->type, SANE_TYPE_INT);
  EXPECT_EQ(zero->size, 4);
  std::set<std::string> names;
  for (int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_rysane_get_option_descriptor(handle_, i);
    ASSERT_NE(d, nullptr) << "option " << i;
    names.insert(d->name ? d->name : "");
  }
  EXPECT_EQ(sane_rysane_get_option_descriptor(handle_, count), nullptr);
  EXPECT_EQ(sane_rysane_get_option_descriptor(handle_, -1), nullptr);
  for (const char* added : {"duplex", "page-width", "page-height"}) EXPECT_TRUE(names.count(added)) << added;
  // The added options take the last three numbers: with a count of 50 they are 47, 48 and 49.
  EXPECT_GE(number_of("duplex"), count - 3);
}

TEST_F(SaneOptions, LookupByFixedIdAndName) {
  // The last argument is either a fixed id, as here, or the address of an option name, as with
  // mode below. An id that no option has gives null.
  const SANE_Option_Descriptor* resolution = sane_rysane_get_option_descriptor_ex(handle_, 0x8818);
  ASSERT_NE(resolution, nullptr);
  EXPECT_STREQ(resolution->name, "resolution");
  EXPECT_EQ(resolution->unit, SANE_UNIT_DPI);
  EXPECT_EQ(sane_rysane_get_option_descriptor_ex(handle_, 0x8849), nullptr);
  const char* mode = "mode";
  EXPECT_EQ(sane_rysane_get_option_descriptor_ex(handle_, reinterpret_cast<uintptr_t>(mode)), descriptor("mode"));
  SANE_Int id = 0;
  EXPECT_EQ(sane_rysane_control_option(handle_, number_of("tl-x"), SANE_ACTION_GET_FIX_ID, &id, nullptr),
            SANE_STATUS_GOOD);
  EXPECT_EQ(id, 0x8811);
  // The duplex option is added by the layer and has no fixed id, so the question is refused and
  // not answered with a made-up number.
  EXPECT_EQ(sane_rysane_control_option(handle_, number_of("duplex"), SANE_ACTION_GET_FIX_ID, &id, nullptr),
            SANE_STATUS_UNSUPPORTED);
}

// Frontends may hold on to descriptor pointers, so a rebuild has to refill the same objects. The
// test compares the addresses after a language change and again after an explicit reload.
TEST_F(SaneOptions, DescriptorsKeepTheirAddressesAcrossRebuilds) {
  const int count = option_count();
  std::vector<const SANE_Option_Descriptor*> before;
  for (int i = 1; i < count; ++i) before.push_back(sane_rysane_get_option_descriptor(handle_, i));
  // Kept as a copy, because the text behind the title pointer changes with the language.
  const std::string english_title = descriptor("mode")->title;

  lang_set_code_page(LANG_CP_CHINESE);  // the layer rebuilds on the notification
  for (int i = 1; i < count; ++i) EXPECT_EQ(sane_rysane_get_option_descriptor(handle_, i), before[i - 1]) << i;
  EXPECT_NE(std::string(descriptor("mode")->title), english_title);

  lang_set_code_page(LANG_CP_ENGLISH);
  sane_manager::instance()->reload_options(nullptr);
  for (int i = 1; i < count; ++i) EXPECT_EQ(sane_rysane_get_option_descriptor(handle_, i), before[i - 1]) << i;
  EXPECT_EQ(std::string(descriptor("mode")->title), english_title);
}

TEST_F(SaneOptions, ActivityFollowsTheValuesItDependsOn) {
  // Fetched once and read again after each change, so the flag must change in this very
  // descriptor.
  const SANE_Option_Descriptor* type = descriptor("multiout-type");
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->cap & SANE_CAP_INACTIVE);
  SANE_Int info = -1;
  ASSERT_EQ(set_word("is-multiout", SANE_TRUE, &info), SANE_STATUS_GOOD);
  EXPECT_TRUE(info & SANE_INFO_RELOAD_OPTIONS);
  EXPECT_FALSE(type->cap & SANE_CAP_INACTIVE);
  // One change can flip options both ways: turning on multiout makes its type available and takes
  // mode out of use.
  EXPECT_TRUE(descriptor("mode")->cap & SANE_CAP_INACTIVE);
  ASSERT_EQ(set_word("is-multiout", SANE_FALSE, &info), SANE_STATUS_GOOD);
  EXPECT_TRUE(info & SANE_INFO_RELOAD_OPTIONS);
  EXPECT_TRUE(type->cap & SANE_CAP_INACTIVE);

  // Set to -1 so that the 0 expected below must have been written by the call. Brightness flips no
  // other option, so no reload is asked for.
  info = -1;
  ASSERT_EQ(set_word("brightness", 100, &info), SANE_STATUS_GOOD);
  EXPECT_EQ(info, 0);
}

TEST_F(SaneOptions, ValueForms) {
  SANE_Int info = 0;
  SANE_Word two = 2;  // only 1 is true
  ASSERT_EQ(sane_rysane_control_option(handle_, number_of("is-exchange"), SANE_ACTION_SET_VALUE, &two, &info),
            SANE_STATUS_GOOD);
  // The caller's own variable is rewritten with the value that was applied, so the frontend sees
  // that its 2 was taken as false.
  EXPECT_EQ(two, 0);
  EXPECT_EQ(get_word("is-exchange"), 0);

  ASSERT_EQ(set_word("gamma", SANE_FIX(1.5)), SANE_STATUS_GOOD);
  // SANE fixed-point values have 16 fractional bits: 1.5 * 65536 = 98304.
  EXPECT_EQ(get_word("gamma"), 98304);
  // Beyond its range the driver applies the maximum and says so.
  SANE_Word gamma = SANE_FIX(6.0);
  ASSERT_EQ(sane_rysane_control_option(handle_, number_of("gamma"), SANE_ACTION_SET_VALUE, &gamma, &info),
            SANE_STATUS_GOOD);
  EXPECT_TRUE(info & SANE_INFO_INEXACT);
  // The range ends at 5.0, so 6.0 comes back as 5.0 in the caller's variable as well as in the
  // option.
  EXPECT_EQ(gamma, SANE_FIX(5.0));
  EXPECT_EQ(get_word("gamma"), SANE_FIX(5.0));

  SANE_Word resolution = 12345;
  ASSERT_EQ(sane_rysane_control_option(handle_, number_of("resolution"), SANE_ACTION_SET_VALUE, &resolution,
                                       &info),
            SANE_STATUS_GOOD);
  EXPECT_TRUE(info & SANE_INFO_INEXACT);
  // The limit itself is not spelled out here: the corrected variable has to match what the option
  // now holds and be lower than what was asked for.
  EXPECT_EQ(resolution, get_word("resolution"));
  EXPECT_LT(resolution, 12345);

  // SANE_ACTION_SET_AUTO needs no value, hence the null pointer; it puts the resolution back to
  // 200 after the change above.
  ASSERT_EQ(sane_rysane_control_option(handle_, number_of("resolution"), SANE_ACTION_SET_AUTO, nullptr, &info),
            SANE_STATUS_GOOD);
  EXPECT_EQ(get_word("resolution"), 200);
  SANE_Word def = 0;
  ASSERT_EQ(sane_rysane_control_option(handle_, number_of("brightness"), SANE_ACTION_GET_DEFAULT_VALUE, &def,
                                       nullptr),
            SANE_STATUS_GOOD);
  EXPECT_EQ(def, 128);

  EXPECT_EQ(sane_rysane_control_option(handle_, number_of("resolution"), SANE_ACTION_GET_VALUE, nullptr, nullptr),
            SANE_STATUS_INVAL);
  // The value pointer is valid here, so the refusal can only be due to the unknown action.
  EXPECT_EQ(sane_rysane_control_option(handle_, number_of("resolution"), static_cast<SANE_Action>(7), &def, nullptr), SANE_STATUS_INVAL);
}

TEST_F(SaneOptions, StringValuesStayInsideTheFrontendsBuffers) {
  const int count = option_count();
  for (int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_rysane_get_option_descriptor(handle_, i);
    // Inactive options are passed over, since the read below is expected to succeed.
    if (d->type != SANE_TYPE_STRING || (d->cap & SANE_CAP_INACTIVE)) continue;
    // Exactly as large as the descriptor promises and ending at the inaccessible page, so one byte
    // written too many faults at once.
    guarded_buffer out(static_cast<size_t>(d->size));
    ASSERT_EQ(sane_rysane_control_option(handle_, i, SANE_ACTION_GET_VALUE, out.data(), nullptr),
              SANE_STATUS_GOOD)
        << d->name;
    // A length below the size means that the terminating zero was written inside the buffer.
    EXPECT_LT(strnlen(out.data(), static_cast<size_t>(d->size)), static_cast<size_t>(d->size)) << d->name;
  }
  // A value given in a buffer of its text and zero only.
  guarded_buffer in(3);
  // Two letters and the zero fill the buffer. A set that copied the option's full size and did not
  // stop at the zero would read into the inaccessible page.
  memcpy(in.data(), "A4", 3);
  SANE_Int info = 0;
  ASSERT_EQ(sane_rysane_control_option(handle_, number_of("paper"), SANE_ACTION_SET_VALUE, in.data(), &info),
            SANE_STATUS_GOOD);
  EXPECT_EQ(get_text("paper"), "A4");
}

// The added options mirror two of the driver's own: duplex follows page, while width and height
// together follow paper. The checks go both ways, setting one side and reading the other.
TEST_F(SaneOptions, AddedOptionsStandOnPageAndPaper) {
  ASSERT_EQ(set_word("duplex", 0), SANE_STATUS_GOOD);
  EXPECT_EQ(get_text("page"), "Simplex");
  EXPECT_EQ(get_word("duplex"), 0);
  // This page mode is neither Simplex nor Duplex by name, yet it must read as duplex on.
  ASSERT_EQ(set_text("page", "Folded sheet"), SANE_STATUS_GOOD);
  EXPECT_EQ(get_word("duplex"), 1);

  // Width and height are set one after the other, so paper is checked only once both are in place:
  // 297 by 420 is A3, 210 by 297 is A4.
  ASSERT_EQ(set_word("page-width", 297), SANE_STATUS_GOOD);
  ASSERT_EQ(set_word("page-height", 420), SANE_STATUS_GOOD);
  EXPECT_EQ(get_text("paper"), "A3");
  ASSERT_EQ(set_word("page-width", 210), SANE_STATUS_GOOD);
  ASSERT_EQ(set_word("page-height", 297), SANE_STATUS_GOOD);
  EXPECT_EQ(get_text("paper"), "A4");
  EXPECT_EQ(get_word("page-height"), 297);

  // The page still stands at "Folded sheet" from above, so reading "Duplex" afterwards shows that
  // the automatic setting changed it.
  ASSERT_EQ(sane_rysane_control_option(handle_, number_of("duplex"), SANE_ACTION_SET_AUTO, nullptr, nullptr),
            SANE_STATUS_GOOD);
  EXPECT_EQ(get_text("page"), "Duplex");
}

TEST_F(SaneOptions, UnknownHandlesAndOptions) {
  // No open call returned this value, so each export has to refuse it without reading through it.
  SANE_Handle unknown = reinterpret_cast<SANE_Handle>(0x1234);
  SANE_Word value = 0;
  EXPECT_EQ(sane_rysane_get_option_descriptor(unknown, 1), nullptr);
  EXPECT_EQ(sane_rysane_control_option(unknown, 1, SANE_ACTION_GET_VALUE, &value, nullptr), SANE_STATUS_INVAL);
  EXPECT_EQ(sane_rysane_start(unknown), SANE_STATUS_INVAL);
  // Closing returns no status, so the check is simply that the call comes back and that handle_
  // still works below.
  sane_rysane_close(unknown);
  // Only blocking reads are offered: non-blocking mode is refused, asking for blocking mode
  // succeeds, and there is no descriptor to select on.
  EXPECT_EQ(sane_rysane_set_io_mode(handle_, SANE_TRUE), SANE_STATUS_UNSUPPORTED);
  EXPECT_EQ(sane_rysane_set_io_mode(handle_, SANE_FALSE), SANE_STATUS_GOOD);
  SANE_Int fd = 0;
  EXPECT_EQ(sane_rysane_get_select_fd(handle_, &fd), SANE_STATUS_UNSUPPORTED);
  SANE_Handle other = nullptr;
  EXPECT_EQ(sane_rysane_open("no such scanner", &other), SANE_STATUS_INVAL);
  EXPECT_EQ(sane_rysane_open("", nullptr), SANE_STATUS_INVAL);
  // A number far past the end on a valid handle gives SANE_STATUS_UNSUPPORTED, unlike the
  // SANE_STATUS_INVAL of an unknown handle.
  EXPECT_EQ(sane_rysane_control_option(handle_, 5000, SANE_ACTION_SET_VALUE, &value, nullptr),
            SANE_STATUS_UNSUPPORTED);
}

}  // namespace
}  // namespace sane_test
