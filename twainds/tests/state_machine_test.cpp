// The data source's TWAIN states through our manager, over the real SANE
// library, driver and an emulated scanner: one session walks every state and
// checks each triplet's return code, condition code and the state after.
#include <regex>

#include "twain_session.h"

namespace {

using namespace ds_test;

// What a step hands the source.
enum class record { none, status, identity, pending, capability_get, capability_set_empty, custom, image_info,
                    handle, ext_info, xfer_group, setup_file, event, ui_hidden, entry_point, layout };

// One triplet and what it must answer. The rows form a single walk, not independent cases: each
// starts in the state the previous one left, so adding, removing or moving a row that changes the
// state changes what later rows meet.
struct step {
  const char* what;
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
  // Picks which of the records prepared in the loop is passed; none passes a null pointer.
  record data;
  TW_UINT16 rc;
  // Read with a separate call after the triplet. It is checked for successes as well, because a
  // success can carry a reason too, as the image info after the scan does with TWCC_BUMMER.
  TW_UINT16 cc;
  // The state's name as the log writes it; the test reads it from the log because no triplet here
  // reports it.
  const char* state_after;
};

// In order: the session moves from Open through XferReady and Xferring to
// Enabled after a finished scan, and back to Open.
const step steps[] = {
    {"query support in Open", DG_CONTROL, DAT_CAPABILITY, MSG_QUERYSUPPORT, record::capability_get, TWRC_SUCCESS, TWCC_SUCCESS, "Open"},
    {"capability get in Open", DG_CONTROL, DAT_CAPABILITY, MSG_GET, record::capability_get, TWRC_SUCCESS, TWCC_SUCCESS, "Open"},
    {"set without container", DG_CONTROL, DAT_CAPABILITY, MSG_SET, record::capability_set_empty, TWRC_FAILURE, TWCC_BADVALUE, "Open"},
    {"label not served", DG_CONTROL, DAT_CAPABILITY, MSG_GETLABEL, record::capability_get, TWRC_FAILURE, TWCC_BADPROTOCOL, "Open"},
    {"process event before enable", DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, record::event, TWRC_FAILURE, TWCC_SEQERROR, "Open"},
    {"end transfer in Open", DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, record::pending, TWRC_FAILURE, TWCC_SEQERROR, "Open"},
    {"reset transfers in Open", DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, record::pending, TWRC_FAILURE, TWCC_SEQERROR, "Open"},
    {"pending get with no scan", DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, record::pending, TWRC_SUCCESS, TWCC_SUCCESS, "Open"},
    {"custom data unknown message in Open", DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GETDEFAULT, record::custom, TWRC_FAILURE, TWCC_BADPROTOCOL, "Open"},
    {"image info in Open", DG_IMAGE, DAT_IMAGEINFO, MSG_GET, record::image_info, TWRC_FAILURE, TWCC_SEQERROR, "Open"},
    {"native transfer in Open", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, record::handle, TWRC_FAILURE, TWCC_SEQERROR, "Open"},
    {"ext image info in Open", DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET, record::ext_info, TWRC_FAILURE, TWCC_SEQERROR, "Open"},
    {"image data null", DG_IMAGE, DAT_IMAGEINFO, MSG_GET, record::none, TWRC_FAILURE, TWCC_BADVALUE, "Open"},
    {"control data null", DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, record::none, TWRC_FAILURE, TWCC_BADVALUE, "Open"},
    {"file transfer without record in Open", DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, record::none, TWRC_FAILURE, TWCC_SEQERROR, "Open"},
    {"transfer group get", DG_CONTROL, DAT_XFERGROUP, MSG_GET, record::xfer_group, TWRC_SUCCESS, TWCC_SUCCESS, "Open"},
    {"transfer group set in Open", DG_CONTROL, DAT_XFERGROUP, MSG_SET, record::xfer_group, TWRC_FAILURE, TWCC_SEQERROR, "Open"},
    {"file setup reset", DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET, record::setup_file, TWRC_SUCCESS, TWCC_SUCCESS, "Open"},
    {"unknown data group", 8, DAT_CAPABILITY, MSG_GET, record::capability_get, TWRC_FAILURE, TWCC_BADPROTOCOL, "Open"},
    {"entry point with an instance", DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, record::entry_point, TWRC_FAILURE, TWCC_BADPROTOCOL, "Open"},
    {"file system delete", DG_CONTROL, DAT_FILESYSTEM, MSG_DELETE, record::custom, TWRC_FAILURE, TWCC_BADPROTOCOL, "Open"},
    {"gray response", DG_IMAGE, DAT_GRAYRESPONSE, MSG_SET, record::custom, TWRC_FAILURE, TWCC_BADPROTOCOL, "Open"},
    {"palette get", DG_IMAGE, DAT_PALETTE8, MSG_GET, record::custom, TWRC_FAILURE, TWCC_BADPROTOCOL, "Open"},
    {"audio info", DG_AUDIO, DAT_AUDIOINFO, MSG_GET, record::custom, TWRC_FAILURE, TWCC_SEQERROR, "Open"},
    {"device event", DG_CONTROL, DAT_DEVICEEVENT, MSG_GET, record::custom, TWRC_FAILURE, TWCC_SEQERROR, "Open"},
    {"layout set in Open", DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, record::layout, TWRC_FAILURE, TWCC_BADVALUE, "Open"},
    {"second open keeps the instance", DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, record::identity, TWRC_FAILURE, TWCC_SEQERROR, "Open"},
    {"identity get", DG_CONTROL, DAT_IDENTITY, MSG_GET, record::identity, TWRC_SUCCESS, TWCC_SUCCESS, "Open"},
    {"disable in Open", DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, record::ui_hidden, TWRC_SUCCESS, TWCC_SUCCESS, "Open"},
    {"enable without interface", DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, record::ui_hidden, TWRC_SUCCESS, TWCC_SUCCESS, "XferReady"},
    {"set in XferReady", DG_CONTROL, DAT_CAPABILITY, MSG_SET, record::capability_set_empty, TWRC_FAILURE, TWCC_SEQERROR, "XferReady"},
    {"reset all in XferReady", DG_CONTROL, DAT_CAPABILITY, MSG_RESETALL, record::capability_get, TWRC_FAILURE, TWCC_SEQERROR, "XferReady"},
    {"capability get in XferReady", DG_CONTROL, DAT_CAPABILITY, MSG_GET, record::capability_get, TWRC_SUCCESS, TWCC_SUCCESS, "XferReady"},
    {"close in XferReady", DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, record::identity, TWRC_FAILURE, TWCC_SEQERROR, "XferReady"},
    {"enable again", DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, record::ui_hidden, TWRC_FAILURE, TWCC_SEQERROR, "XferReady"},
    {"custom data in XferReady", DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GETDEFAULT, record::custom, TWRC_FAILURE, TWCC_SEQERROR, "XferReady"},
    {"ext image info in XferReady", DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET, record::ext_info, TWRC_FAILURE, TWCC_SEQERROR, "XferReady"},
    {"transfer group set in XferReady", DG_CONTROL, DAT_XFERGROUP, MSG_SET, record::xfer_group, TWRC_FAILURE, TWCC_BADPROTOCOL, "XferReady"},
    {"file setup reset in XferReady", DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET, record::setup_file, TWRC_FAILURE, TWCC_SEQERROR, "XferReady"},
    {"image info", DG_IMAGE, DAT_IMAGEINFO, MSG_GET, record::image_info, TWRC_SUCCESS, TWCC_SUCCESS, "XferReady"},
    {"process event", DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, record::event, TWRC_NOTDSEVENT, TWCC_SUCCESS, "XferReady"},
    {"native transfer", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, record::handle, TWRC_XFERDONE, TWCC_SUCCESS, "Xferring"},
    {"native transfer again", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, record::handle, TWRC_FAILURE, TWCC_SEQERROR, "Xferring"},
    {"transfer group get in Xferring", DG_CONTROL, DAT_XFERGROUP, MSG_GET, record::xfer_group, TWRC_FAILURE, TWCC_SEQERROR, "Xferring"},
    {"ext image info", DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET, record::ext_info, TWRC_SUCCESS, TWCC_SUCCESS, "Xferring"},
    // The sheet's two sides (the driver scans both by default).
    {"end of the first page", DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, record::pending, TWRC_SUCCESS, TWCC_SUCCESS, "XferReady"},
    {"native transfer of the second page", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, record::handle, TWRC_XFERDONE, TWCC_SUCCESS, "Xferring"},
    {"end of the last page", DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, record::pending, TWRC_SUCCESS, TWCC_SUCCESS, "Enabled"},
    // The scan has finished: some refusals are answered as done.
    {"image info after the scan", DG_IMAGE, DAT_IMAGEINFO, MSG_GET, record::image_info, TWRC_SUCCESS, TWCC_BUMMER, "Enabled"},
    {"end transfer after the scan", DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, record::pending, TWRC_SUCCESS, TWCC_SUCCESS, "Enabled"},
    {"custom data in Enabled", DG_CONTROL, DAT_CUSTOMDSDATA, MSG_GETDEFAULT, record::custom, TWRC_FAILURE, TWCC_SEQERROR, "Enabled"},
    {"native transfer in Enabled", DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, record::handle, TWRC_FAILURE, TWCC_SEQERROR, "Enabled"},
    {"enable in Enabled", DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, record::ui_hidden, TWRC_FAILURE, TWCC_SEQERROR, "Enabled"},
    {"disable", DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, record::ui_hidden, TWRC_SUCCESS, TWCC_SUCCESS, "Open"},
};

class StateMachine : public ::testing::Test {
 protected:
  // Only loads the library and plugs the scanner in. Each test opens the manager and the source
  // itself, since opening and closing are part of what is checked.
  void SetUp() override {
    prepare_environment();
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(fremo_device(1, false)));
    ASSERT_TRUE(s.loaded());
  }
  // Does not close the source, so a test has to end its own session; both tests here do so when
  // they run to their end.
  void TearDown() override { kxsim::reset(); }
  session s;
};

TEST_F(StateMachine, EveryTripletInEveryStateAnswersAsTheStateAllows) {
  ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
  ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  // No progress window: without a display it would close at once and count as the scan's end.
  if (s.query_support(0x100B) > 0) {
    // Has to happen while the source is still in Open, as sets are refused once the enable step
    // has moved it to XferReady.
    ASSERT_EQ(s.set_cap<TW_BOOL>(0x100B, TWTY_BOOL, 0), TWRC_SUCCESS);
  }
  for (const step& st : steps) {
    // The answers after the scan need the scan's end seen by the source.
    if (std::string(st.what) == "image info after the scan") {
      // The row is recognised by its text, so renaming it in the table would silently drop this
      // wait. The source learns of the scan's end through an event, and asking before it arrives
      // could still give the plain refusal.
      ASSERT_TRUE(wait_for_log("handle_scanner_event(0xc)"));
    }
    // The records are made anew for each step, so nothing a triplet wrote reaches the next one and
    // a handle found afterwards came from this step.
    TW_STATUS status{};
    TW_IDENTITY identity{};
    TW_PENDINGXFERS pending{};
    // Asks for the list of supported capabilities with no container; the log shows it as
    // Capability.1005.
    TW_CAPABILITY cap{CAP_SUPPORTEDCAPS, 0, nullptr};
    TW_CUSTOMDSDATA custom{};
    TW_IMAGEINFO info{};
    TW_HANDLE handle = nullptr;
    // Room for one item, asking for the barcode count.
    TW_EXTIMAGEINFO ext{1, {{TWEI_BARCODECOUNT, 0, 0, 0, 0}}};
    TW_UINT32 group = 0;
    TW_SETUPFILEXFER setup{};
    TW_EVENT event{};
    TW_USERINTERFACE ui{0, 0, nullptr};
    TW_ENTRYPOINT entry{};
    // A frame from 1, 1 to 2, 2, then document, page and frame number 1. The values are well
    // formed, yet the set is still expected to be refused with TWCC_BADVALUE.
    TW_IMAGELAYOUT layout{{{1, 0}, {1, 0}, {2, 0}, {2, 0}}, 1, 1, 1};
    void* data = nullptr;
    switch (st.data) {
      case record::none: break;
      case record::status: data = &status; break;
      case record::identity: data = &identity; break;
      case record::pending: data = &pending; break;
      case record::capability_get: data = &cap; break;
      // The type promises a one-value but the handle stays null. In Open that is TWCC_BADVALUE, in
      // XferReady TWCC_SEQERROR, so the state has to be checked before the container.
      case record::capability_set_empty: cap.ConType = TWON_ONEVALUE; data = &cap; break;
      case record::custom: data = &custom; break;
      case record::image_info: data = &info; break;
      case record::handle: data = &handle; break;
      case record::ext_info: data = &ext; break;
      case record::xfer_group: data = &group; break;
      case record::setup_file: data = &setup; break;
      case record::event: data = &event; break;
      case record::ui_hidden: data = &ui; break;
      case record::entry_point: data = &entry; break;
      case record::layout: data = &layout; break;
    }
    const TW_UINT16 rc = s.call(st.dg, st.dat, st.msg, data);
    // Taken from the log before the condition code is asked for, so that it belongs to this
    // triplet whatever the status call adds to the log.
    const std::string state = last_logged_state();
    EXPECT_EQ(rc, st.rc) << st.what;
    EXPECT_EQ(state, st.state_after) << st.what;
    EXPECT_EQ(s.status(), st.cc) << st.what;
    // Images, containers and custom data handed out by the source are the application's to free. A
    // refused step leaves these null and there is nothing to release.
    if (handle) s.free_handle(handle);
    if (cap.hContainer) s.free_handle(cap.hContainer);
    if (custom.hData) s.free_handle(custom.hData);
  }
  // The last row has brought the source back to Open, the state a close needs; in XferReady the
  // same request was refused.
  EXPECT_EQ(s.close_source(), TWRC_SUCCESS);

  // The log's own lines, capabilities in their short form.
  const std::string log = twain_log();
  // The hexadecimal number at the start of a line varies, so it is matched by pattern. The state
  // in the brackets is the one after the call: the native transfer begins in XferReady but is
  // logged under Xferring. The last pattern spans two lines, the refusal itself and then the
  // change to Success and Bummer, which is what the caller received.
  for (const char* line : {R"(\[[0-9a-f]+ - Open\]DSEntry\(Control, Capability\.1005, QuerySupport\) = \{Success, Success\}\r\n)",
                           R"(\[[0-9a-f]+ - Open\]DSEntry\(8, Capability\.1005, Get\) = \{Failure, BadProtocol\}\r\n)",
                           R"(\[[0-9a-f]+ - Xferring\]DSEntry\(Image, ImageNativeXfer, Get\) = \{XferDone, Success\}\r\n)",
                           R"(\[[0-9a-f]+ - Enabled\]DSEntry\(Image, ImageInfo, Get\) = \{Failure, SeqError\}\r\n  modify result to \{Success, Bummer\}\.\r\n)"})
    EXPECT_TRUE(std::regex_search(log, std::regex(line))) << line;
}

// MSG_OPENDS and MSG_CLOSEDS addressed to the manager, as the standard has
// them: a refusal's reason is the manager's status for the application.
TEST_F(StateMachine, TheManagersOpenAndCloseTellWhyTheyWereRefused) {
  ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
  ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  // A copy is handed over, so whatever the manager writes into the identity cannot disturb the
  // session's own, which later calls still use.
  TW_IDENTITY again = s.source;
  EXPECT_EQ(s.manager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &again), TWRC_FAILURE);
  // A refused open is reported by the manager, not the source, so the reason is fetched with
  // manager_status().
  EXPECT_EQ(s.manager_status(), TWCC_SEQERROR) << "a second open";
  // The refusal must not harm the source already open: its last logged state is unchanged.
  EXPECT_EQ(last_logged_state(), "Open") << "the open source goes on";

  ASSERT_EQ(s.enable(false), TWRC_SUCCESS);
  // Waits until the source has announced a page, so the close below is surely tried in XferReady
  // and not while the scan is starting.
  ASSERT_TRUE(s.events.wait_for(MSG_XFERREADY));
  TW_IDENTITY source = s.source;
  EXPECT_EQ(s.manager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_FAILURE);
  EXPECT_EQ(s.manager_status(), TWCC_SEQERROR) << "a close in XferReady";
  // Reading the status clears it, so a second read gives success. Code that needs the reason twice
  // must keep the first answer.
  EXPECT_EQ(s.manager_status(), TWCC_SUCCESS) << "the status is told once";
  TW_PENDINGXFERS pending{};
  // This reset is refused in Open, as the table above shows, so its success proves that the
  // refused close left the source where it was. It also drops the pending pages, which clears the
  // way for the disable.
  EXPECT_EQ(s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS) << "still in XferReady";
  EXPECT_EQ(s.disable(), TWRC_SUCCESS);
  // The same request as before, now accepted because the source is back in Open.
  EXPECT_EQ(s.manager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
  EXPECT_EQ(s.manager_status(), TWCC_SUCCESS);
  // The close went past the session by way of the manager, so the session's own close finds
  // nothing open and must fail.
  EXPECT_EQ(s.close_source(), TWRC_FAILURE) << "closed already";
}

}  // namespace
