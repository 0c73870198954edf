/*
 * Checks the reference count behind do_when_born_and_dead: the born action runs on construction,
 * the dead action once on the last release.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/do_when_born_and_dead.h"

namespace {

struct work {
  int born = 0;
  int dead = 0;
};

using guard = do_when_born_and_dead<work>;

TEST(Refer, LastReleaseRunsTheDeadActionOnce) {
  work w;
  auto* g = new guard(
      &w, [](work* p, void*) { ++p->born; }, [](work* p, void*) { ++p->dead; }, nullptr);
  EXPECT_EQ(w.born, 1);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // Taken before the thread starts, so the object cannot die under it.
    g->add_ref();
    threads.emplace_back([g] {
      for (int n = 0; n < 1000; ++n) {
        g->add_ref();
        g->release();
      }
      g->release();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(w.dead, 0);
  // The constructor's own reference is the last one left.
  EXPECT_EQ(g->release(), 0);
  EXPECT_EQ(w.dead, 1);
}

TEST(Refer, BornActionMayBeNullAndParameterIsPassed) {
  work w;
  int param = 7;
  auto* g = new guard(
      &w, nullptr, [](work* p, void* v) { p->dead = *static_cast<int*>(v); }, &param);
  EXPECT_EQ(w.born, 0);
  g->release();
  EXPECT_EQ(w.dead, 7);
}

}  // namespace
