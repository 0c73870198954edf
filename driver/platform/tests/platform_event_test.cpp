/*
 * Checks that a notification sent before wait() is kept, that it ends one wait only, and that a
 * waiter on another thread blocks until the next notify().
 */
#include "platform/platform_event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

TEST(PlatformEvent, NotifyBeforeWaitIsKeptAndConsumed) {
  platform_event ev;
  ev.set_name("USB");
  ev.notify();
  EXPECT_TRUE(ev.wait());

  // The notification was consumed: a second wait blocks until notified again.
  auto waited = std::async(std::launch::async, [&ev] { return ev.wait(); });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ev.is_waiting()) {
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the waiter never started waiting";
    std::this_thread::yield();
  }
  // A zero timeout only polls: "timeout" means the waiter is still blocked, not that time was
  // spent here.
  EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  ev.notify();
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(waited.get());
  EXPECT_FALSE(ev.is_waiting());
}

}  // namespace
