// Starting and stopping the layer.
#include <dirent.h>

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "manager_fixture.h"
#include "sane_manager.h"

namespace sane_test {
namespace {

int thread_count() {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  while (dirent* e = readdir(tasks))
    if (e->d_name[0] != '.') ++count;
  closedir(tasks);
  return count;
}

// The thread count once it settles at `expected`, or after 5 s: a joined
// thread has ended, but the kernel may list it a moment longer.
int thread_count_settled(int expected) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int count = thread_count();
  while (count != expected && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    count = thread_count();
  }
  return count;
}

struct event_log {
  std::mutex lock;
  std::condition_variable changed;
  int images = 0;
  bool finished = false;
};

int on_event(SANE_Handle, int code, void*, unsigned*, void* user) {
  auto* log = static_cast<event_log*>(user);
  std::lock_guard<std::mutex> guard(log->lock);
  if (code == SCANNER_EVENT_IMAGE_OK) ++log->images;
  if (code == SCANNER_EVENT_SCAN_FINISHED) log->finished = true;
  log->changed.notify_all();
  return 0;
}

// Scans one sheet with a callback registered; the number of pages that came
// with the image-ready event.
int images_by_event(event_log& log) {
  const SANE_Device** list = nullptr;
  EXPECT_EQ(sane_rysane_get_devices(&list, SANE_FALSE), SANE_STATUS_GOOD);
  SANE_Handle h = nullptr;
  EXPECT_EQ(sane_rysane_open(list[0]->name, &h), SANE_STATUS_GOOD);
  SANE_Int count = 0;
  sane_rysane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
  // Opened with a callback: no added options.
  EXPECT_EQ(sane_rysane_get_option_descriptor_ex(h, reinterpret_cast<uintptr_t>("duplex")), nullptr);
  EXPECT_EQ(sane_rysane_start(h), SANE_STATUS_GOOD);
  std::unique_lock<std::mutex> lock(log.lock);
  EXPECT_TRUE(log.changed.wait_for(lock, std::chrono::seconds(60), [&] { return log.finished; }));
  const int images = log.images;
  lock.unlock();
  sane_rysane_close(h);
  return images;
}

TEST(SaneLifecycle, InitTakesHalfASecondAndGivesTheVersion) {
  plug_device(2);
  const auto begin = std::chrono::steady_clock::now();
  SANE_Int version = 0;
  ASSERT_EQ(sane_rysane_init(&version, nullptr), SANE_STATUS_GOOD);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
  EXPECT_EQ(version, SANE_VERSION_CODE(1, 0, 23249));
  EXPECT_EQ(SANE_VERSION_MAJOR(version), 1);
  // The host's signal handlers stay its own: no handler of ours logs from a signal.
  struct sigaction user{};
  ASSERT_EQ(sigaction(SIGUSR1, nullptr, &user), 0);
  EXPECT_EQ(user.sa_handler, SIG_DFL);
  const SANE_Device** list = nullptr;
  ASSERT_EQ(sane_rysane_get_devices(&list, SANE_FALSE), SANE_STATUS_GOOD);
  ASSERT_NE(list[0], nullptr);
  EXPECT_EQ(list[1], nullptr);
  // As frontends show a scanner: brand, model, kind.
  EXPECT_STREQ(list[0]->vendor, "Dornell");
  EXPECT_STREQ(list[0]->model, "DS-500");
  EXPECT_STREQ(list[0]->type, "sheetfed scanner");
  EXPECT_EQ(sane_rysane_get_devices(nullptr, SANE_FALSE), SANE_STATUS_INVAL);
  sane_rysane_exit();
}

TEST(SaneLifecycle, ImagesComeWithEventsOnlyWhenTheFirstInitGaveACallback) {
  plug_device(2);
  event_log early;
  ASSERT_EQ(sane_rysane_init_ex(nullptr, on_event, &early), SANE_STATUS_GOOD);
  EXPECT_GT(images_by_event(early), 0);
  sane_rysane_exit();

  plug_device(2);
  event_log late;
  ASSERT_EQ(sane_rysane_init(nullptr, nullptr), SANE_STATUS_GOOD);
  ASSERT_EQ(sane_rysane_init_ex(nullptr, on_event, &late), SANE_STATUS_GOOD);
  EXPECT_EQ(images_by_event(late), 0);
  sane_rysane_exit();
}

TEST(SaneLifecycle, ExitLeavesNoThreadBehind) {
  plug_device(2);
  const int before = thread_count();
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(sane_rysane_init(nullptr, nullptr), SANE_STATUS_GOOD);
    SANE_Handle h = nullptr;
    ASSERT_EQ(sane_rysane_open("", &h), SANE_STATUS_GOOD);
    sane_rysane_cancel(h);
    sane_rysane_close(h);
    sane_rysane_exit();
    EXPECT_EQ(thread_count_settled(before), before) << "round " << round;
    EXPECT_EQ(sane_manager::existing(), nullptr);
  }
}

}  // namespace
}  // namespace sane_test
