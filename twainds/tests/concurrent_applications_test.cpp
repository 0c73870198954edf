// Two applications of one process, each on its own thread, opening and
// closing the source at once through our manager over one emulated scanner:
// one of them holds the scanner, the other's open is refused with a
// condition code, and neither ever finds the source or its driver gone.
#include <atomic>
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

}  // namespace
