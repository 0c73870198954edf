// Threads, events, locks, message pumps and time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "KxBase.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps a copy of each message in the order the handler was called. A test passes its address as
// the run's `param`, so the pump's handler needs no global state.
struct Recorder {
  std::vector<KxMsg> seen;
};

void record(KxMsgPump, const KxMsg* msg, void* param) {
  static_cast<Recorder*>(param)->seen.push_back(*msg);
}

// Posts stay queued until somebody runs the pump, so the whole sequence can be checked on one
// thread. The refused messages, id 0 with answer 3 and the one after the exit with answer 1, must
// not turn up in the run either, which is why exactly three are expected.
TEST(MsgPump, HandlesPostsBeforeExitInOrderAndRefusesLaterOnes) {
  KxMsgPump pump = nullptr;
  ASSERT_EQ(KxBase_CreateMsgPump(&pump), 0);
  int payload[3];
  for (uint32_t i = 0; i < 3; ++i) {
    // Ids start at 1 because a message with id 0 is refused, as `quit` shows below.
    KxMsg msg{i + 1, &payload[i]};
    ASSERT_EQ(KxBase_PostPumpMessage(pump, &msg), 0);
  }
  KxMsg quit{0, nullptr};
  EXPECT_EQ(KxBase_PostPumpMessage(pump, &quit), 3);
  ASSERT_EQ(KxBase_ExitMsgPump(pump), 0);
  EXPECT_EQ(KxBase_ExitMsgPump(pump), 1);
  KxMsg late{9, &payload[0]};
  EXPECT_EQ(KxBase_PostPumpMessage(pump, &late), 1);

  Recorder recorder;
  // `record` never asks for an exit, so this run can end only because the exit was requested
  // before it started. It still has to hand over what was queued by then.
  EXPECT_EQ(KxBase_RunMsgPump(pump, record, &recorder), 0);
  ASSERT_EQ(recorder.seen.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const KxMsg msg = recorder.seen[i];  // copied: the packed field cannot be bound
    const void* data = msg.data;
    EXPECT_EQ(msg.id, i + 1);
    EXPECT_EQ(data, &payload[i]);
  }
  EXPECT_EQ(KxBase_DestroyMsgPump(pump), 0);
  EXPECT_EQ(KxBase_RunMsgPump(nullptr, record, nullptr), 3);
}

// The struct has no padding: 4 bytes of id and 8 of pointer make 12. With natural alignment on a
// 64-bit platform the pointer would sit at offset 8 and the size would be 16.
TEST(MsgPump, SharedLayout) {
  EXPECT_EQ(sizeof(KxMsg), 12u);
  EXPECT_EQ(offsetof(KxMsg, data), 4u);
  EXPECT_EQ(sizeof(KxTimeInfo), 16u);
}

// Each message posts its successor from inside the handler, and id 5 ends the run instead.
// Starting from id 1 this records 1, 2, 3, 4, 5. A pump that held a non-recursive lock across the
// handler call, and needed it to post, would hang here.
void postAgainUntilFive(KxMsgPump pump, const KxMsg* msg, void* param) {
  static_cast<Recorder*>(param)->seen.push_back(*msg);
  if (msg->id < 5) {
    KxMsg next{msg->id + 1, nullptr};
    KxBase_PostPumpMessage(pump, &next);
  } else {
    KxBase_ExitMsgPump(pump);
  }
}

TEST(MsgPump, HandlerMayPostToItsOwnPump) {
  KxMsgPump pump = nullptr;
  ASSERT_EQ(KxBase_CreateMsgPump(&pump), 0);
  KxMsg first{1, nullptr};
  KxBase_PostPumpMessage(pump, &first);
  Recorder recorder;
  EXPECT_EQ(KxBase_RunMsgPump(pump, postAgainUntilFive, &recorder), 0);
  EXPECT_EQ(recorder.seen.size(), 5u);
  KxBase_DestroyMsgPump(pump);
}

constexpr int kProducers = 8;
constexpr uint32_t kPerProducer = 100000;

// `next[p]` is the sequence number expected next from producer p. The fields are plain because
// only the consumer thread touches them while the pump runs; the test reads them after closing
// that thread.
struct Tally {
  uint32_t next[kProducers] = {};
  uint64_t total = 0;
  bool inOrder = true;
};

// data carries the producer's number and its sequence number.
void tally(KxMsgPump, const KxMsg* msg, void* param) {
  auto* t = static_cast<Tally*>(param);
  const auto value = reinterpret_cast<uintptr_t>(msg->data);
  // The upper 32 bits are the producer and the lower 32 the sequence: 0x300000007 is producer 3,
  // sequence 7. This needs 64-bit pointers.
  const int producer = static_cast<int>(value >> 32);
  const uint32_t sequence = static_cast<uint32_t>(value);
  // A gap, a repeat or a swap clears the flag for good, while the expected number starts afresh
  // from the message just seen.
  if (t->next[producer] != sequence) t->inOrder = false;
  t->next[producer] = sequence + 1;
  ++t->total;
}

struct PumpWorker {
  KxMsgPump pump;
  Tally tally;
};

void runPump(KxThread, void* param) {
  auto* worker = static_cast<PumpWorker*>(param);
  KxBase_RunMsgPump(worker->pump, tally, &worker->tally);
}

TEST(MsgPump, ManyProducersEachKeepTheirOrder) {
  PumpWorker worker{};
  ASSERT_EQ(KxBase_CreateMsgPump(&worker.pump), 0);
  KxThread consumer = nullptr;
  ASSERT_EQ(KxBase_OpenThread(runPump, &worker, &consumer), 0);
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (uint32_t i = 0; i < kPerProducer; ++i) {
        KxMsg msg{1, reinterpret_cast<void*>((uintptr_t(p) << 32) | i)};
        // A failed ASSERT returns from this lambda only, so that producer stops posting while the
        // others go on.
        ASSERT_EQ(KxBase_PostPumpMessage(worker.pump, &msg), 0);
      }
    });
  // All producers must be done before the exit is requested, since a post after it is refused with
  // 1. The consumer is then closed before the tally is read and the pump destroyed.
  for (auto& t : producers) t.join();
  ASSERT_EQ(KxBase_ExitMsgPump(worker.pump), 0);
  ASSERT_EQ(KxBase_CloseThread(consumer), 0);
  // 8 producers with 100000 messages each make 800000. Each producer's last sequence is 99999, so
  // its expected next number ends at 100000.
  EXPECT_EQ(worker.tally.total, uint64_t(kProducers) * kPerProducer);
  EXPECT_TRUE(worker.tally.inOrder);
  for (uint32_t next : worker.tally.next) EXPECT_EQ(next, kPerProducer);
  KxBase_DestroyMsgPump(worker.pump);
}

// `waiting` counts threads that are about to wait, `released` those whose wait was answered with
// 0. Both are atomic because the test polls them while the threads run.
struct Waiters {
  KxEvent event;
  std::atomic<int> released{0};
  std::atomic<int> waiting{0};
};

void waitOnce(KxThread, void* param) {
  auto* w = static_cast<Waiters*>(param);
  ++w->waiting;
  // The limit of 5000 ms turns a lost wake-up into a missing count instead of a test that hangs.
  if (KxBase_WaitEventTimeout(w->event, 5000) == 0) ++w->released;
}

// Waits, with a limit that fails the test, until `done` holds.
template <typename Pred>
bool eventually(Pred done) {
  const auto limit = Clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (Clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
  Waiters w;
  ASSERT_EQ(KxBase_CreateEvent(0, 0, &w.event), 0);
  std::vector<KxThread> threads(4);
  for (auto& t : threads) ASSERT_EQ(KxBase_OpenThread(waitOnce, &w, &t), 0);
  ASSERT_TRUE(eventually([&] { return w.waiting == 4; }));
  ASSERT_EQ(KxBase_WaitEventTimeout(w.event, 5), 8);  // let every waiter get to its wait
  for (int i = 1; i <= 2; ++i) {
    KxBase_SetEvent(w.event);
    ASSERT_TRUE(eventually([&] { return w.released == i; }));
    // The Set was used up by one waiter: the event is not signalled any more.
    EXPECT_EQ(KxBase_WaitEventTimeout(w.event, 0), 8);
    EXPECT_EQ(w.released, i);
  }
  // Two Sets in a row, before any waiter wakes, release two waiters.
  KxBase_SetEvent(w.event);
  KxBase_SetEvent(w.event);
  // Closing has to wait for the threads to finish, or the count read next would not be final. Two
  // were released in the loop and two by the pair of Sets, which makes 4.
  for (auto& t : threads) KxBase_CloseThread(t);
  EXPECT_EQ(w.released, 4);
  EXPECT_EQ(KxBase_WaitEventTimeout(w.event, 0), 8);
  KxBase_DestroyEvent(w.event);
}

// A waiter that only looked at the event's state on waking could find it already reset and go back
// to waiting. The Set must therefore release everyone who was waiting at that moment, even with a
// Reset right behind it.
TEST(Event, ManualSetThenResetStillReleasesEveryWaiter) {
  // Whether a waiter wakes before or after the Reset depends on scheduling, so one round could
  // pass by luck.
  for (int round = 0; round < 20; ++round) {
    Waiters w;
    ASSERT_EQ(KxBase_CreateEvent(1, 0, &w.event), 0);
    std::vector<KxThread> threads(4);
    for (auto& t : threads) ASSERT_EQ(KxBase_OpenThread(waitOnce, &w, &t), 0);
    ASSERT_TRUE(eventually([&] { return w.waiting == 4; }));
    // A waiter counted itself just before it waits; let every one get to the wait.
    ASSERT_EQ(KxBase_WaitEventTimeout(w.event, 5), 8);
    KxBase_SetEvent(w.event);
    KxBase_ResetEvent(w.event);
    for (auto& t : threads) KxBase_CloseThread(t);
    EXPECT_EQ(w.released, 4);
    KxBase_DestroyEvent(w.event);
  }
}

TEST(Event, TimeoutsAndStates) {
  KxEvent manual = nullptr, automatic = nullptr;
  // The first argument selects manual reset, the second the initial state. Both events start
  // signalled, but only the manual one answers 0 twice; the automatic one is used up by its first
  // wait.
  ASSERT_EQ(KxBase_CreateEvent(1, 1, &manual), 0);
  ASSERT_EQ(KxBase_CreateEvent(0, 1, &automatic), 0);
  EXPECT_EQ(KxBase_WaitEventTimeout(manual, 10), 0);
  EXPECT_EQ(KxBase_WaitEventTimeout(manual, 10), 0);
  EXPECT_EQ(KxBase_WaitEventTimeout(automatic, 10), 0);

  const auto start = Clock::now();
  EXPECT_EQ(KxBase_WaitEventTimeout(automatic, 10), 8);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_GE(elapsed.count(), 10);
  // Room for a loaded machine; a wait that ignores its limit never returns.
  EXPECT_LT(elapsed.count(), 1000);

  KxBase_ResetEvent(manual);
  EXPECT_EQ(KxBase_WaitEventTimeout(manual, 0), 8);
  KxBase_DestroyEvent(manual);
  KxBase_DestroyEvent(automatic);
  EXPECT_EQ(KxBase_CreateEvent(0, 0, nullptr), 3);
  EXPECT_EQ(KxBase_SetEvent(nullptr), 3);
  EXPECT_EQ(KxBase_WaitEvent(nullptr), 3);
}

// `counter` is deliberately not atomic: the lock alone must keep the two threads' increments
// apart.
struct Shared {
  KxLock lock;
  long counter = 0;
};

void countUnderNestedLock(KxThread, void* param) {
  auto* s = static_cast<Shared*>(param);
  for (int i = 0; i < 100000; ++i) {
    KxBase_EnterLock(s->lock);
    // Entering again on the same thread must succeed at once; a lock that is not reentrant would
    // block here forever. Each enter needs its own leave.
    KxBase_EnterLock(s->lock);
    ++s->counter;
    KxBase_LeaveLock(s->lock);
    KxBase_LeaveLock(s->lock);
  }
}

TEST(Lock, ReentrantAndExclusiveAcrossThreads) {
  Shared s;
  ASSERT_EQ(KxBase_CreateLock(&s.lock), 0);
  KxThread a = nullptr, b = nullptr;
  ASSERT_EQ(KxBase_OpenThread(countUnderNestedLock, &s, &a), 0);
  ASSERT_EQ(KxBase_OpenThread(countUnderNestedLock, &s, &b), 0);
  KxBase_CloseThread(a);
  KxBase_CloseThread(b);
  EXPECT_EQ(s.counter, 200000);
  EXPECT_EQ(KxBase_DestroyLock(s.lock), 0);
  EXPECT_EQ(KxBase_EnterLock(nullptr), 3);
}

// `result` starts at -1, so a thread that never got its answer cannot be mistaken for one that got
// 0 or 1.
struct SelfClose {
  KxEvent started;
  KxThread self = nullptr;
  std::atomic<int> result{-1};
};

void closeMyself(KxThread thread, void* param) {
  auto* s = static_cast<SelfClose*>(param);
  // Holds the thread until the opening call has returned and the test has signalled the event.
  KxBase_WaitEvent(s->started);
  // A thread waiting for its own end would never return, so the call has to answer 1 instead.
  s->result = KxBase_CloseThread(thread);
}

TEST(Thread, ClosingItselfAnswersFailureInsteadOfHanging) {
  SelfClose s;
  ASSERT_EQ(KxBase_CreateEvent(1, 0, &s.started), 0);
  ASSERT_EQ(KxBase_OpenThread(closeMyself, &s, &s.self), 0);
  KxBase_SetEvent(s.started);
  // The refused close must leave the handle usable, since the real close happens here. Reading
  // `result` comes after it, when the thread has finished.
  ASSERT_EQ(KxBase_CloseThread(s.self), 0);
  EXPECT_EQ(s.result, 1);
  KxBase_DestroyEvent(s.started);
  EXPECT_EQ(KxBase_OpenThread(nullptr, nullptr, &s.self), 3);
  EXPECT_EQ(KxBase_CloseThread(nullptr), 3);
}

TEST(Time, TicksIntervalsAndLocalTime) {
  uint64_t a = 0, b = 0;
  ASSERT_EQ(KxBase_GetTickCount(&a), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(KxBase_GetTickCount(&b), 0);
  double seconds = -1;
  ASSERT_EQ(KxBase_GetIntervalSeconds(a, b, &seconds), 0);
  EXPECT_GE(seconds, 0.002);
  EXPECT_LT(seconds, 1.0);
  EXPECT_EQ(KxBase_GetIntervalSeconds(a, a, &seconds), 0);
  EXPECT_EQ(seconds, 0.0);
  // An end before its start is refused with 3 rather than giving a negative interval or an
  // unsigned wrap-around.
  EXPECT_EQ(KxBase_GetIntervalSeconds(b, a, &seconds), 3);

  KxTimeInfo t{};
  ASSERT_EQ(KxBase_GetLocalTime(&t), 0);
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // `tm` counts years from 1900 and months from 0, while KxTimeInfo holds the full year and months
  // from 1: a `tm_mon` of 0 is month 1. The weekday needs no shift, with Sunday as 0 in both.
  EXPECT_EQ(t.year, local.tm_year + 1900);
  EXPECT_EQ(t.month, local.tm_mon + 1);
  EXPECT_EQ(t.dayOfWeek, local.tm_wday);
  EXPECT_LT(t.milliseconds, 1000);
}

}  // namespace
