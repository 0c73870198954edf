// The manager by itself, over recorder.ds: Ids, the entry-point handshake,
// notifications by callback and by MSG_PROCESSEVENT, and unloading.
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <twain/twain_types.h>

using namespace Twpp;

namespace {

// Drives the manager library through its one exported entry point and checks it from both ends.
// Each test loads libtwaindsm.so in SetUp, with the environment already naming the recorder's
// folder and log, and follows the TWAIN order: open the manager, open a source, send triplets,
// close the source, close the manager. What reached the source is read back from the log the
// recorder appends to; what reached the application shows in return codes, condition codes and
// last_callback. Log, environment and last_callback outlive a single call, so tests clear what
// they are about to compare.
constexpr TW_UINT16 dat_send_notification = 0x8001;

// Keeps the last slash: "/build/tests/manager_test" gives "/build/tests/". If the link cannot be
// read, rfind yields npos, npos + 1 wraps to 0 and the result is empty.
std::string program_folder() {
  char path[4096];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  const std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
  return exe.substr(0, exe.rfind('/') + 1);
}

const std::string recorder_path = std::string(RECORDER_FOLDER) + "/recorder.ds";

struct received {
  TW_IDENTITY origin{}, dest{};
  TW_UINT16 msg = 0;
  TW_MEMREF ref = nullptr;
  std::thread::id thread;
  int calls = 0;
};
// Global because the callback is a plain function pointer and has no fixture to write to.
received last_callback;

// Copies the identities instead of keeping the pointers, which need not stay valid after the call.
// The recorder joins its sending thread before it answers, so the test reads the fields once the
// entry point has returned.
TW_UINT16 on_notification(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32, TW_UINT16, TW_UINT16 msg,
                          TW_MEMREF data) {
  last_callback.origin = *origin;
  last_callback.dest = *dest;
  last_callback.msg = msg;
  last_callback.ref = data;
  last_callback.thread = std::this_thread::get_id();
  ++last_callback.calls;
  return TWRC_SUCCESS;
}

class Manager : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = getenv("KX_TEST_ROOT");
    log_ = std::string(root ? root : "/tmp") + "/recorder.log";
    // The recorder opens its log for appending, so lines of an earlier test would otherwise stay
    // in front.
    remove(log_.c_str());
    setenv("KX_RECORDER_LOG", log_.c_str(), 1);
    setenv("TWAIN_DS_PATH", RECORDER_FOLDER, 1);
    module_ = dlopen((program_folder() + "libtwaindsm.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    entry_ = reinterpret_cast<DSMENTRYPROC>(dlsym(module_, "DSM_Entry"));
    ASSERT_NE(entry_, nullptr);
  }
  void TearDown() override {
    if (module_) dlclose(module_);
  }

  // Returns the identity after the call, with the Id the manager wrote into it; later triplets
  // must carry this copy as their origin.
  TW_IDENTITY open_manager(const char* name) {
    TW_IDENTITY app{};
    app.ProtocolMajor = 2;
    app.SupportedGroups = DF_APP2 | DG_CONTROL | DG_IMAGE;
    strcpy(app.ProductName, name);
    TW_MEMREF parent = nullptr;
    EXPECT_EQ(entry_(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
    return app;
  }
  // Asks with a zeroed identity, so no product is named, and returns it as filled in by the open.
  TW_IDENTITY open_source(TW_IDENTITY& app) {
    TW_IDENTITY source{};
    EXPECT_EQ(entry_(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
    return source;
  }
  // Names the source as destination and passes no data; the first test also covers the other form,
  // with the source in the data.
  void close_source(TW_IDENTITY& app, TW_IDENTITY& source) {
    EXPECT_EQ(entry_(&app, &source, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, nullptr), TWRC_SUCCESS);
  }
  // Every source the application opened must be closed before this, or the manager answers
  // TWRC_FAILURE.
  void close_manager(TW_IDENTITY& app) {
    TW_MEMREF parent = nullptr;
    EXPECT_EQ(entry_(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
  }
  // The triplets the recorder received, one "origin dg dat msg" per line.
  std::vector<std::string> recorded() {
    // A missing log reads as an empty list, which is what a test sees when nothing arrived after
    // it removed the file.
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Must match the recorder's own format: the origin Id in decimal, the rest in hex without
  // prefix. The identity probe, for example, is "0 1 3 1".
  static std::string line(TW_UINT32 origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) {
    char text[64];
    snprintf(text, sizeof(text), "%u %x %x %x", origin, dg, dat, msg);
    return text;
  }

  void* module_ = nullptr;
  DSMENTRYPROC entry_ = nullptr;
  std::string log_;
};

TEST_F(Manager, GivesEachApplicationItsIdAndHandsTheEntryPointBeforeEveryOpen) {
  TW_IDENTITY first = open_manager("first");
  TW_IDENTITY second = open_manager("second");
  EXPECT_NE(first.Id, 0u);
  EXPECT_NE(second.Id, 0u);
  EXPECT_NE(first.Id, second.Id);
  EXPECT_TRUE(first.SupportedGroups & DF_DSM2);

  // The identity probe at the first open of the manager, with a null origin.
  ASSERT_FALSE(recorded().empty());
  EXPECT_EQ(recorded().front(), line(0, DG_CONTROL, DAT_IDENTITY, MSG_GET));

  TW_IDENTITY listed{};
  ASSERT_EQ(entry_(&first, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &listed), TWRC_SUCCESS);
  EXPECT_STREQ(listed.ProductName, "Recorder");
  EXPECT_EQ(entry_(&first, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &listed), TWRC_ENDOFLIST);

  // Drops the probe's lines, so that the comparison below starts with the first open.
  remove(log_.c_str());
  TW_IDENTITY a = open_source(first);
  TW_IDENTITY b = open_source(second);
  EXPECT_EQ(a.Id, listed.Id);
  // The standard form of the close: no destination, the source named in the data.
  EXPECT_EQ(entry_(&first, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &a), TWRC_SUCCESS);
  // The recorder forgets the manager's entry point on MSG_CLOSEDS and refuses MSG_OPENDS without
  // one, so a reopen needs the handshake again.
  a = open_source(first);
  const std::vector<std::string> expected = {
      line(first.Id, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET),  line(first.Id, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS),
      line(second.Id, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET), line(second.Id, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS),
      line(first.Id, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS), line(first.Id, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET),
      line(first.Id, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS)};
  EXPECT_EQ(recorded(), expected);

  // Closing the manager while a source is open is refused.
  TW_MEMREF parent = nullptr;
  EXPECT_EQ(entry_(&first, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_FAILURE);
  TW_STATUS status{};
  // The condition code belongs to the refused close, so it is fetched before any other triplet is
  // sent.
  ASSERT_EQ(entry_(&first, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  EXPECT_EQ(status.ConditionCode, TWCC_SEQERROR);
  close_source(first, a);
  close_source(second, b);
  close_manager(first);
  close_manager(second);
}

TEST_F(Manager, NotificationFromAForeignThreadReachesTheCallbackWithTheIdsSwapped) {
  TW_IDENTITY app = open_manager("app");
  TW_IDENTITY source = open_source(app);
  int marker = 0;
  // The address of marker travels as the reference value and must come back as the callback's data
  // argument.
  TW_CALLBACK2 callback{reinterpret_cast<TW_MEMREF>(&on_notification), reinterpret_cast<TW_UINTPTR>(&marker), 0};
  ASSERT_EQ(entry_(&app, &source, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback), TWRC_SUCCESS);

  last_callback = received{};
  // The recorder returns what the manager answered to its notification, so success here means the
  // manager accepted it.
  ASSERT_EQ(entry_(&app, &source, DG_CONTROL, dat_send_notification, MSG_XFERREADY, nullptr), TWRC_SUCCESS);
  EXPECT_EQ(last_callback.calls, 1);
  EXPECT_EQ(last_callback.origin.Id, source.Id);
  EXPECT_EQ(last_callback.dest.Id, app.Id);
  EXPECT_EQ(last_callback.msg, MSG_XFERREADY);
  EXPECT_EQ(last_callback.ref, &marker);
  EXPECT_NE(last_callback.thread, std::this_thread::get_id());

  // Only the four notifications pass.
  EXPECT_EQ(entry_(&app, &source, DG_CONTROL, dat_send_notification, MSG_OPENDS, nullptr), TWRC_FAILURE);
  // Still 1: the refused message did not reach the callback.
  EXPECT_EQ(last_callback.calls, 1);
  close_source(app, source);
  close_manager(app);
}

// Refusals say so: a source named and not installed is no source (never the
// default one), and a callback registration without its record is a bad value.
TEST_F(Manager, AnUnknownSourceNameAndACallbackWithoutItsRecordAreRefused) {
  TW_IDENTITY app = open_manager("app");
  TW_IDENTITY unknown{};
  strcpy(unknown.ProductName, "No Such Scanner");
  EXPECT_EQ(entry_(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &unknown), TWRC_FAILURE);
  TW_STATUS status{};
  ASSERT_EQ(entry_(&app, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  EXPECT_EQ(status.ConditionCode, TWCC_NODS);
  // With RTLD_NOLOAD, dlopen returns a handle only for a library that is already loaded, so null
  // shows that the recorder is not in the process.
  EXPECT_EQ(dlopen(recorder_path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "no source was loaded for it";

  TW_IDENTITY source = open_source(app);
  EXPECT_EQ(entry_(&app, &source, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, nullptr), TWRC_FAILURE);
  ASSERT_EQ(entry_(&app, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  EXPECT_EQ(status.ConditionCode, TWCC_BADVALUE);
  close_source(app, source);
  close_manager(app);
}

TEST_F(Manager, WithoutCallbackTheNextProcessEventDeliversTheNotification) {
  TW_IDENTITY app = open_manager("app");
  TW_IDENTITY source = open_source(app);
  // No callback was registered, so the manager has to hold the message until the application next
  // passes an event.
  ASSERT_EQ(entry_(&app, &source, DG_CONTROL, dat_send_notification, MSG_CLOSEDSREQ, nullptr), TWRC_SUCCESS);
  // Leaves the log empty, so that any line in it comes from the events below.
  remove(log_.c_str());

  TW_EVENT event{nullptr, MSG_NULL};
  EXPECT_EQ(entry_(&app, &source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
  EXPECT_EQ(event.TWMessage, MSG_CLOSEDSREQ);
  EXPECT_TRUE(recorded().empty()) << "the source saw the event";

  // Nothing pending any more: the event goes to the source.
  EXPECT_EQ(entry_(&app, &source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
  EXPECT_EQ(recorded(), std::vector<std::string>{line(app.Id, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT)});
  close_source(app, source);
  close_manager(app);
}

TEST_F(Manager, UnloadsTheSourceAfterItsClose) {
  TW_IDENTITY app = open_manager("app");
  EXPECT_EQ(dlopen(recorder_path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the probe left it loaded";
  TW_IDENTITY source = open_source(app);
  void* loaded = dlopen(recorder_path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(loaded, nullptr);
  // A successful RTLD_NOLOAD open also takes a reference. Without this dlclose the library would
  // stay loaded and the check after the close would fail.
  dlclose(loaded);
  close_source(app, source);
  EXPECT_EQ(dlopen(recorder_path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);

  // A triplet for the closed source is refused by the manager.
  TW_STATUS status{};
  EXPECT_EQ(entry_(&app, &source, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_FAILURE);
  close_manager(app);
}

}  // namespace
