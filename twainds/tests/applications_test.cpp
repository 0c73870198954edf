// The source's process-wide values seen through our manager over the real
// SANE library, driver and emulated scanners: the first status of the
// process, the identity probe's Id, the manager's entry point forgotten after
// the last close, and two applications of one process sharing the source.
#include "twain_session.h"

namespace {

using namespace ds_test;

std::string source_path() { return program_folder() + "dornelltwain.ds"; }

// The source's own entry, as a manager that loaded it would call it.
class loaded_source {
 public:
  loaded_source() {
    module_ = dlopen(source_path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_) entry = reinterpret_cast<DSENTRYPROC>(dlsym(module_, "DS_Entry"));
  }
  ~loaded_source() {
    if (module_) dlclose(module_);
  }
  // DAT_STATUS of a caller without an instance: the status of the latest call.
  TW_UINT16 last_status() {
    TW_STATUS s{0xFFFF, 0};
    EXPECT_EQ(entry(nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &s), TWRC_SUCCESS);
    return s.ConditionCode;
  }
  DSENTRYPROC entry = nullptr;

 private:
  void* module_ = nullptr;
};

// Runs first in this program: the source has not been loaded before.
TEST(Applications, FirstStatusProbeIdAndTheForgottenEntryPoint) {
  ASSERT_EQ(dlopen(source_path().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "loaded before the test";
  prepare_environment("");
  kxsim::reset();
  ASSERT_TRUE(kxsim::plug(fremo_device(1, true)));
  {
    // The test holds the module too, so that the manager's unload after the
    // close leaves the process-wide values in place for the test to see.
    loaded_source ds;
    ASSERT_NE(ds.entry, nullptr);
    EXPECT_EQ(ds.last_status(), TWCC_BUMMER) << "the very first status of the process";
    EXPECT_EQ(ds.last_status(), TWCC_SUCCESS) << "the status of the DAT_STATUS before";

    session s;
    ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
    // The manager probed the source with a null origin and its own Id preset.
    TW_IDENTITY listed{};
    ASSERT_EQ(s.manager(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &listed), TWRC_SUCCESS);
    EXPECT_STREQ(listed.ProductName, "Dornell Kelpa Scanner");
    EXPECT_NE(+listed.Id, 0u);
    EXPECT_NE(+listed.Id, +s.app.Id);
    ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
    EXPECT_EQ(+s.source.Id, +listed.Id);
    TW_IDENTITY kept{};
    ASSERT_EQ(s.call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &kept), TWRC_SUCCESS);
    EXPECT_EQ(+kept.Id, +listed.Id) << "the source keeps the Id the manager gave it";
    EXPECT_EQ(ds.last_status(), TWCC_SUCCESS);
    ASSERT_EQ(s.close_source(), TWRC_SUCCESS);

    // The last instance is gone, so is the manager's entry point: an open
    // without a new handshake answers BUMMER.
    TW_IDENTITY stray_app{};
    stray_app.Id = 999;
    TW_IDENTITY source = listed;
    EXPECT_EQ(ds.entry(&stray_app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_FAILURE);
    EXPECT_EQ(ds.last_status(), TWCC_BUMMER);
    // Our manager hands its entry point over before every open: the
    // application opens the source again.
    ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
    EXPECT_EQ(s.status(), TWCC_SUCCESS);
    ASSERT_EQ(s.close_source(), TWRC_SUCCESS);
  }
  EXPECT_EQ(dlopen(source_path().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded after the last close";
  kxsim::reset();
}

// Two applications of one process, each with its own scanner: while the
// first is enabled the second may not enable, afterwards it may.
TEST(Applications, ASecondApplicationsEnableWaitsForTheFirst) {
  prepare_environment("");
  kxsim::reset();
  ASSERT_TRUE(kxsim::plug(fremo_device(2, true)));
  session first;
  ASSERT_EQ(first.open_manager("first"), TWRC_SUCCESS);
  ASSERT_EQ(first.open_source(), TWRC_SUCCESS) << first.manager_status();
  // Plugged once the first holds its scanner, so the second gets the other one.
  ASSERT_TRUE(kxsim::plug(family_device("brelo", 2)));
  session second;
  ASSERT_EQ(second.open_manager("second"), TWRC_SUCCESS);
  EXPECT_NE(+second.app.Id, +first.app.Id);
  // Until the driver has seen the new scanner arrive, the only one it lists
  // is the first application's.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  TW_UINT16 opened = TWRC_FAILURE;
  while ((opened = second.open_source()) != TWRC_SUCCESS && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(opened, TWRC_SUCCESS) << second.manager_status();

  ASSERT_EQ(first.enable(false), TWRC_SUCCESS);
  ASSERT_TRUE(first.events.wait_for(MSG_XFERREADY));
  EXPECT_EQ(second.enable(false), TWRC_FAILURE);
  EXPECT_EQ(second.status(), TWCC_SEQERROR);
  TW_PENDINGXFERS pending{};
  EXPECT_EQ(first.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(first.disable(), TWRC_SUCCESS);

  // The first is back in state 4: the second enables and scans its own sheets.
  ASSERT_EQ(second.enable(false), TWRC_SUCCESS);
  ASSERT_TRUE(second.events.wait_for(MSG_XFERREADY));
  TW_IMAGEINFO info{};
  ASSERT_EQ(second.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_GT(+info.ImageWidth, 0);
  EXPECT_EQ(second.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
  EXPECT_EQ(second.disable(), TWRC_SUCCESS);
  EXPECT_EQ(first.close_source(), TWRC_SUCCESS);
  EXPECT_EQ(second.close_source(), TWRC_SUCCESS);
  kxsim::reset();
}

}  // namespace
