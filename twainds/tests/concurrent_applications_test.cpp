// Callers of the source on several threads, through our manager over the
// emulated scanners. Two applications of one process, each on its own thread,
// opening and closing the source at once over one scanner: one of them holds
// the scanner, the other's open is refused with a condition code, and neither
// ever finds the source or its driver gone. One application on two threads, a
// window thread beside a transfer thread: each thread is told the condition
// of its own calls.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "twain_session.h"

namespace {

using namespace ds_test;

struct tally {
  int opened = 0;
  int refused = 0;
  std::vector<TW_UINT16> bad;  // answers that are neither an open nor a refusal with a reason
};

// rounds opens and closes of one application; every answer is checked.
tally open_and_close(const char* name, int rounds, std::atomic<int>& ready) {
  tally t;
  session s;
  if (!s.loaded() || s.open_manager(name) != TWRC_SUCCESS) {
    t.bad.push_back(0xFFFF);
    return t;
  }
  // Both applications start their rounds together.
  ready.fetch_add(1);
  while (ready.load() < 2) std::this_thread::yield();
  for (int i = 0; i < rounds; ++i) {
    const TW_UINT16 rc = s.open_source(i % 2 == 0);
    if (rc == TWRC_SUCCESS) {
      ++t.opened;
      // A container of the application's own while the other's calls run.
      if (s.set_cap<TW_UINT16>(ICAP_PIXELTYPE, TWTY_UINT16, i % 3) != TWRC_SUCCESS) t.bad.push_back(s.status());
      if (s.close_source() != TWRC_SUCCESS) t.bad.push_back(s.manager_status());
      continue;
    }
    const TW_UINT16 cc = s.manager_status();
    if (rc == TWRC_FAILURE && cc != TWCC_SUCCESS && cc != TWCC_BUMMER)
      ++t.refused;
    else
      t.bad.push_back(cc);
  }
  return t;
}

TEST(ConcurrentApplications, OpenAndCloseAtOnceOverOneScanner) {
  prepare_environment("");
  kxsim::reset();
  ASSERT_TRUE(kxsim::plug(fremo_device(1, true)));
  const int rounds = 25;
  for (int pass = 0; pass < 4; ++pass) {
    std::atomic<int> ready{0};
    tally first, second;
    std::thread a([&] { first = open_and_close("first", rounds, ready); });
    std::thread b([&] { second = open_and_close("second", rounds, ready); });
    a.join();
    b.join();
    EXPECT_TRUE(first.bad.empty()) << "pass " << pass << ", first code " << (first.bad.empty() ? 0 : first.bad[0]);
    EXPECT_TRUE(second.bad.empty()) << "pass " << pass << ", second code "
                                    << (second.bad.empty() ? 0 : second.bad[0]);
    EXPECT_EQ(first.opened + first.refused, rounds);
    EXPECT_EQ(second.opened + second.refused, rounds);
    EXPECT_GT(first.opened + second.opened, 0);
  }
  // Afterwards one application alone opens and closes as always.
  session s;
  ASSERT_EQ(s.open_manager("after"), TWRC_SUCCESS);
  ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  EXPECT_EQ(s.close_source(), TWRC_SUCCESS);
  kxsim::reset();
}

// The window thread of an application: every window message goes to the
// source as MSG_PROCESSEVENT, a timer's every millisecond and those posted.
class window_thread {
 public:
  explicit window_thread(session& s) : s_(s), thread_([this] { run(); }) {}
  ~window_thread() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Posts a message and waits until the source has been handed it.
  bool post_and_wait() {
    std::unique_lock<std::mutex> hold(lock_);
    const int mine = ++posted_;
    wake_.notify_all();
    return handled_cv_.wait_for(hold, std::chrono::seconds(30), [&] { return handled_ >= mine; });
  }
  int messages() {
    std::lock_guard<std::mutex> hold(lock_);
    return messages_;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!done_) {
      wake_.wait_for(hold, std::chrono::milliseconds(1));
      const int posted = posted_;
      hold.unlock();
      TW_EVENT event{};
      s_.call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
      hold.lock();
      ++messages_;
      handled_ = posted;
      handled_cv_.notify_all();
    }
  }

  session& s_;
  std::mutex lock_;
  std::condition_variable wake_, handled_cv_;
  int posted_ = 0, handled_ = 0, messages_ = 0;
  bool done_ = false;
  std::thread thread_;
};

// One application on two threads, as a windowed application has them: its
// window thread hands window messages to the source while its transfer
// thread works. The condition of a refused call, and a jam's, reach the
// transfer thread's DAT_STATUS, even when a window message came in between.
TEST(OneApplicationsThreads, EachThreadIsToldTheConditionOfItsOwnCalls) {
  prepare_environment("");
  kxsim::reset();
  nlohmann::json device = fremo_device(5, true);
  device["paper"]["conditions"] = {{{"sheet", 3}, {"event", "jam"}}};
  ASSERT_TRUE(kxsim::plug(device));
  session s;
  ASSERT_TRUE(s.loaded());
  ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
  ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS) << s.status();
  ASSERT_TRUE(s.events.wait_for(MSG_XFERREADY));
  {
    window_thread window(s);
    for (int i = 0; i < 5; ++i) {
      TW_IMAGELAYOUT layout{};
      EXPECT_EQ(s.call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_FAILURE);
      ASSERT_TRUE(window.post_and_wait());
      EXPECT_EQ(s.status(), TWCC_SEQERROR) << "refusal " << i;
    }
    // The batch: both sides of two sheets, then the jam.
    int pages = 0;
    TW_UINT16 failed = TWCC_SUCCESS;
    for (int guard = 0; guard < 10; ++guard) {
      TW_IMAGEINFO info{};
      TW_HANDLE h = nullptr;
      if (s.call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS ||
          s.call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h) != TWRC_XFERDONE) {
        ASSERT_TRUE(window.post_and_wait());
        failed = s.status();
        break;
      }
      s.free_handle(h);
      ++pages;
      TW_PENDINGXFERS pending{};
      if (s.call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) {
        ASSERT_TRUE(window.post_and_wait());
        failed = s.status();
        break;
      }
    }
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(failed, TWCC_PAPERJAM);
    EXPECT_GT(window.messages(), 5);
  }
  EXPECT_TRUE(s.events.wait_for(MSG_CLOSEDSREQ, std::chrono::seconds(10)));
  EXPECT_EQ(s.disable(), TWRC_SUCCESS);
  EXPECT_EQ(s.close_source(), TWRC_SUCCESS);
  kxsim::reset();
}

// A windowed application's window thread disables the source while its
// transfer thread is copying a page strip by strip: the transfer ends, the
// page it was reading is not freed under it, and the source closes cleanly.
TEST(OneApplicationsThreads, ADisableDuringAMemoryTransferWaitsForTheStripUnderWay) {
  prepare_environment("");
  kxsim::reset();
  ASSERT_TRUE(kxsim::plug(fremo_device(2, true)));
  session s;
  ASSERT_TRUE(s.loaded());
  ASSERT_EQ(s.open_manager(), TWRC_SUCCESS);
  ASSERT_EQ(s.open_source(), TWRC_SUCCESS) << s.manager_status();
  ASSERT_EQ(s.set_cap<TW_UINT16>(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
  ASSERT_EQ(s.enable(false), TWRC_SUCCESS) << s.status();
  ASSERT_TRUE(s.events.wait_for(MSG_XFERREADY));
  std::atomic<int> strips{0};
  std::thread transfer([&] {
    // About a row a call: thousands of calls for a page.
    std::vector<uint8_t> buffer(8192);
    for (;;) {
      TW_IMAGEMEMXFER xfer{};
      xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, static_cast<TW_UINT32>(buffer.size()), buffer.data()};
      if (s.call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer) != TWRC_SUCCESS) break;
      ++strips;
    }
  });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (strips < 20 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  EXPECT_GE(strips.load(), 20);
  EXPECT_EQ(s.disable(), TWRC_SUCCESS);
  transfer.join();
  EXPECT_EQ(s.close_source(), TWRC_SUCCESS);
  kxsim::reset();
}

}  // namespace
