// The device manager over the emulator: names, enumeration, open, unplug and
// replug of an open device, a device held by another process, and the end.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "event_recorder.h"
#include "live_handles.h"
#include "scanner_creators.h"
#include "scanner_manager.h"
#include "sim_devices.h"
#include "test_scanner.h"
#include "models/kx_scanner_fremo.h"
#include "usb/usb_io.h"
#include "usb/tests/holder_process.h"

using namespace std::chrono_literals;

namespace {

// The first device of this model has the plain name; further ones get " - " and a number.
const char* const product = "Dornell DS-500";

// Linux keeps one folder per thread here. Names that begin with a dot are the folder itself and
// its parent.
size_t thread_count() {
  size_t n = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* e = readdir(dir)) n += e->d_name[0] != '.';
    closedir(dir);
  }
  return n;
}

// Polls a condition that has no event of its own, with a time limit.
template <typename F>
bool eventually(F condition, std::chrono::milliseconds limit = 5000ms) {
  // The steady clock is not moved by changes of the system time. The condition is tested before
  // the limit, so it is tried at least once.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

// Eight places are enough, as the tests here have at most two supported devices listed at a time.
std::vector<std::string> device_names() {
  int count = 8;
  scanner_info info[8];
  EXPECT_EQ(kx_scanner_enum(info, &count), 0);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(info[i].name);
  return names;
}

// SetUp does not start the driver. Tests call start() themselves, so they can first plug a device,
// choose the async answer or drop the creator override.
class manager_test : public ::testing::Test {
 protected:
  void SetUp() override {
    use_emulator();
    events().clear();
    set_scanner_creator_override(&test_scanner::create);
  }
  void TearDown() override {
    // The hook goes first: it may refer to local variables of the finished test, and stopping the
    // driver could still send events.
    events().set_hook(nullptr);
    kx_scanner_uninitialize();
    set_scanner_creator_override(nullptr);
    kxsim::reset();
  }
  static event_recorder& events() { return event_recorder::instance(); }
  // A failed ASSERT leaves just this helper, so callers wrap it, like plug(), in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void start() { ASSERT_EQ(kx_scanner_initialize(&event_recorder::callback), 0); }
  void plug(const std::string& id, uint8_t port) {
    // Counted before plugging, so that an earlier arrival does not end the wait.
    size_t before = events().events(SCANNER_EVENT_DEVICE_ARRIVED).size();
    ASSERT_TRUE(kxsim::plug(loopback_entry(id, port)));
    ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_ARRIVED, before + 1));
  }
  kx_scanner* open(const char* name) {
    kx_scanner* h = nullptr;
    EXPECT_EQ(kx_scanner_open(&h, name), 0);
    return h;
  }
  // Bytes written to the loopback device come back: the object's device works.
  static bool loops_back(kx_scanner* h) {
    // The object's lock is held over the write and the read, so its other users cannot take the
    // echoed bytes in between. There is no USB device while the object is offline, which counts as
    // a failure here.
    std::lock_guard<std::recursive_mutex> lock(h->io_lock());
    usb_io* io = h->usb_device();
    if (!io) return false;
    char out[4] = {'p', 'i', 'n', 'g'}, in[4] = {};
    int n = 4;
    if (io->write_bulk(out, &n) != 0) return false;
    // The count goes in as the room and comes back as the bytes moved, so it is set again before
    // the read.
    n = 4;
    return io->read_bulk(in, &n) == 0 && n == 4 && memcmp(in, out, 4) == 0;
  }
};

TEST_F(manager_test, enumeration_names_and_room) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(plug("a", 1));
  ASSERT_NO_FATAL_FAILURE(plug("b", 2));
  // Too little room reports the number of devices through count, whether there is no array at all
  // or one that is too small.
  int count = 0;
  EXPECT_EQ(kx_scanner_enum(nullptr, &count), SCANNER_ERR_INSUFFICIENT_MEMORY);
  EXPECT_EQ(count, 2);
  scanner_info one[1];
  count = 1;
  EXPECT_EQ(kx_scanner_enum(one, &count), SCANNER_ERR_INSUFFICIENT_MEMORY);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(kx_scanner_enum(nullptr, nullptr), SCANNER_ERR_INVALID_PARAMETER);

  scanner_info info[2];
  count = 2;
  ASSERT_EQ(kx_scanner_enum(info, &count), 0);
  const auto& row = kx::edition::supported_devices().front();
  EXPECT_STREQ(info[0].name, product);
  EXPECT_STREQ(info[1].name, (std::string(product) + " - 1").c_str());
  EXPECT_EQ(info[1].vid, row.vendor_id);
  EXPECT_EQ(info[1].pid, row.product_id);
  EXPECT_STREQ(info[1].vendor, kx::edition::maker_name);
  EXPECT_STREQ(info[1].model, "501");
  EXPECT_STREQ(info[1].type, row.model_designation);

  auto arrived = events().events(SCANNER_EVENT_DEVICE_ARRIVED);
  ASSERT_EQ(arrived.size(), 2u);
  // Enumeration gives the maker's name as vendor, while the arrival event gives the id as text.
  EXPECT_EQ(arrived[1].name, std::string(product) + " - 1");
  EXPECT_EQ(arrived[1].vendor, "3a7d");
  EXPECT_EQ(arrived[1].product, "501");
  // A new arrival carries the size of its data and no handle, since no object is open for the
  // device yet. A returning open device reports otherwise, as the unplug test shows.
  EXPECT_EQ(arrived[1].len, sizeof(device_event_info));
  EXPECT_EQ(arrived[1].handle, nullptr);

  // The counter never goes back.
  ASSERT_TRUE(kxsim::unplug("a"));
  ASSERT_TRUE(kxsim::unplug("b"));
  ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_LEFT, 2));
  EXPECT_TRUE(device_names().empty());
  ASSERT_TRUE(kxsim::plug_again("a"));
  ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_ARRIVED, 3));
  ASSERT_TRUE(kxsim::plug_again("b"));
  ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_ARRIVED, 4));
  // The plain name is free again and goes to the first device back. The second needs a number and
  // gets 2, although 1 is no longer in use, so an old name does not come to mean another device.
  EXPECT_EQ(device_names(), (std::vector<std::string>{product, std::string(product) + " - 2"}));
}

TEST_F(manager_test, unsupported_device_and_unknown_name_give_no_event) {
  ASSERT_NO_FATAL_FAILURE(start());
  nlohmann::json foreign = loopback_entry("x", 3);
  // An id that is in no supported row. The supported device is plugged after it, and waiting for
  // that arrival gives the driver time to have reported the foreign one too.
  foreign["product_id"] = 0x7777;
  ASSERT_TRUE(kxsim::plug(foreign));
  ASSERT_NO_FATAL_FAILURE(plug("a", 1));
  EXPECT_EQ(events().events(SCANNER_EVENT_DEVICE_ARRIVED).size(), 1u);
  EXPECT_EQ(device_names(), std::vector<std::string>{product});

  // Starts as a non-null value to show that a failed open sets the handle to null.
  kx_scanner* h = reinterpret_cast<kx_scanner*>(1);
  EXPECT_EQ(kx_scanner_open(&h, "Dornell DS-999"), SCANNER_ERR_DEVICE_NOT_FOUND);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(kx_scanner_open(&h, nullptr), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(kx_scanner_open(nullptr, product), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_TRUE(events().events(SCANNER_EVENT_ERROR).empty());
}

TEST_F(manager_test, shipped_row_makes_a_fremo_object_and_lets_the_device_go) {
  // Without the override the driver's own table chooses the class of the object.
  set_scanner_creator_override(nullptr);
  ASSERT_NO_FATAL_FAILURE(start());
  nlohmann::json entry = loopback_entry("a", 1);
  entry["model"] = "fremo";
  // plug() builds its own loopback entry, so the steps are repeated here for the changed one.
  size_t before = events().events(SCANNER_EVENT_DEVICE_ARRIVED).size();
  ASSERT_TRUE(kxsim::plug(entry));
  ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_ARRIVED, before + 1));
  kx_scanner* h = nullptr;
  ASSERT_EQ(kx_scanner_open(&h, product), 0);
  EXPECT_NE(dynamic_cast<kx_scanner_fremo*>(h), nullptr);
  EXPECT_EQ(kx_scanner_close(h, true), 0);
  // The device was released: a second open is not refused as held.
  h = nullptr;
  ASSERT_EQ(kx_scanner_open(&h, product), 0);
  EXPECT_EQ(kx_scanner_close(h, true), 0);
}

// An open device keeps its object while it is away. The departure names the handle, the entry
// stays in the list, and the return puts the same object to work again without a new open.
TEST_F(manager_test, unplug_and_replug_of_an_open_device) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(plug("a", 1));
  kx_scanner* h = open(product);
  ASSERT_NE(h, nullptr);
  // The status is polled because it may turn to 0 some time after the open, with no event to wait
  // for.
  EXPECT_TRUE(eventually([&] { return kx_scanner_get_status(h) == 0; }));
  EXPECT_TRUE(loops_back(h));

  ASSERT_TRUE(kxsim::unplug("a"));
  ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_LEFT, 1));
  auto left = events().events(SCANNER_EVENT_DEVICE_LEFT)[0];
  EXPECT_EQ(left.handle, h);
  EXPECT_EQ(left.name, product);
  EXPECT_EQ(kx_scanner_get_status(h), SCANNER_ERR_DEVICE_NOT_FOUND);
  // Still listed, because the object holds the entry. Without an open object the entry goes with
  // the device.
  EXPECT_EQ(device_names(), std::vector<std::string>{product});

  ASSERT_TRUE(kxsim::plug_again("a"));
  ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_ARRIVED, 2));
  auto back = events().events(SCANNER_EVENT_DEVICE_ARRIVED)[1];
  EXPECT_EQ(back.handle, h);
  EXPECT_EQ(back.reconnected, 1);
  // For a successful return this field is 0 and not the size of the data; after a failed reopen it
  // is not 0.
  EXPECT_EQ(back.len, 0u);
  EXPECT_EQ(back.name, product);
  EXPECT_EQ(static_cast<test_scanner*>(h)->reconnected_calls(), 1);
  EXPECT_TRUE(eventually([&] { return kx_scanner_get_status(h) == 0; }));
  EXPECT_TRUE(loops_back(h));

  EXPECT_EQ(kx_scanner_close(h, true), 0);
  // The second close below is refused and so sends no further event.
  EXPECT_EQ(events().events(SCANNER_EVENT_DEVICE_CLOSED).size(), 1u);
  // Closed and null handles are refused, never followed.
  EXPECT_EQ(kx_scanner_close(h, true), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(kx_scanner_get_status(h), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(kx_scanner_start(nullptr), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(kx_scanner_stop(h), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(kx_scanner_reset(h), SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(kx_scanner_get_img_info(h, nullptr), SCANNER_ERR_INVALID_PARAMETER);
  int len = 4;
  EXPECT_EQ(kx_scanner_read_img_data(h, &len, &len), SCANNER_ERR_INVALID_PARAMETER);
}

TEST_F(manager_test, failed_reopen_keeps_the_object_offline_until_the_next_return) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(plug("a", 1));
  kx_scanner* h = open(product);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(kxsim::unplug("a"));
  ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_LEFT, 1));
  // Makes the driver's own reopen fail when the device comes back. The arrival is still sent with
  // the object's handle, but with reconnected at 0 and a length other than 0.
  kxsim::fault refuse;
  refuse.kind = kxsim::fault_kind::open_error;
  refuse.code = usbscan::LIBUSB_ERROR_IO;
  ASSERT_TRUE(kxsim::inject("a", refuse));
  ASSERT_TRUE(kxsim::plug_again("a"));
  ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_ARRIVED, 2));
  auto failed = events().events(SCANNER_EVENT_DEVICE_ARRIVED)[1];
  EXPECT_EQ(failed.handle, h);
  EXPECT_EQ(failed.reconnected, 0);
  EXPECT_NE(failed.len, 0u);
  EXPECT_EQ(kx_scanner_get_status(h), SCANNER_ERR_DEVICE_NOT_FOUND);

  // Another departure and return. The fault no longer applies, so the same object comes back to
  // work without being closed and opened.
  ASSERT_TRUE(kxsim::replug("a"));
  ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_ARRIVED, 3));
  auto back = events().events(SCANNER_EVENT_DEVICE_ARRIVED)[2];
  EXPECT_EQ(back.handle, h);
  EXPECT_EQ(back.reconnected, 1);
  EXPECT_TRUE(eventually([&] { return kx_scanner_get_status(h) == 0; }));
  EXPECT_TRUE(loops_back(h));
  EXPECT_EQ(kx_scanner_close(h, true), 0);
}

// The reverse of the replug test: closing while the device is away gives up the entry, so the same
// device comes back as a new one, with reconnected at 0 and the plain name free for it.
TEST_F(manager_test, closing_an_unplugged_device_drops_its_entry) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(plug("a", 1));
  kx_scanner* h = open(product);
  ASSERT_TRUE(kxsim::unplug("a"));
  ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_LEFT, 1));
  EXPECT_EQ(kx_scanner_close(h, true), 0);
  EXPECT_TRUE(device_names().empty());
  ASSERT_TRUE(kxsim::plug_again("a"));
  ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_ARRIVED, 2));
  EXPECT_EQ(events().events(SCANNER_EVENT_DEVICE_ARRIVED)[1].reconnected, 0);
  EXPECT_EQ(device_names(), std::vector<std::string>{product});
}

TEST_F(manager_test, callback_may_enumerate_and_open_inside_an_arrival) {
  ASSERT_NO_FATAL_FAILURE(start());
  std::vector<std::string> seen;
  kx_scanner* opened = nullptr;
  // Tells the test thread when the hook is done, so seen and opened can be read without a lock. A
  // promise can be fulfilled once, which is enough for the single arrival here.
  std::promise<void> done;
  // Runs on the driver's thread while it sends the arrival. If the manager held a lock over the
  // event that enumeration or opening also needs, the hook would not finish.
  events().set_hook([&](const recorded_event& e) {
    if (e.code != SCANNER_EVENT_DEVICE_ARRIVED) return;
    seen = device_names();
    kx_scanner_open(&opened, e.name.c_str());
    done.set_value();
  });
  // plug() would not do: the recorder stores an event before it runs the hook, so its wait could
  // end with the hook still at work.
  ASSERT_TRUE(kxsim::plug(loopback_entry("a", 1)));
  ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
  events().set_hook(nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{product});
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(kx_scanner_close(opened, true), 0);
}


TEST_F(manager_test, device_held_by_another_process_sends_its_text) {
  // The other process is started first and has answered "open" before the driver sees the device,
  // so the refusal does not depend on timing.
  holder other;
  ASSERT_EQ(other.answer(), "open");
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(kxsim::plug(registers_entry("shared")));
  ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_ARRIVED, 1));
  kx_scanner* h = nullptr;
  EXPECT_EQ(kx_scanner_open(&h, product), SCANNER_ERR_OPENED_BY_OTHER_PROCESS);
  EXPECT_EQ(h, nullptr);
  auto errors = events().events(SCANNER_EVENT_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].handle, nullptr);
  // An error event carries the error code as its length and the message as its data.
  EXPECT_EQ(errors[0].len, unsigned(SCANNER_ERR_OPENED_BY_OTHER_PROCESS));
  EXPECT_NE(errors[0].name.find("usb_holder(pid: " + std::to_string(other.pid()) + ")"),
            std::string::npos)
      << errors[0].name;
  // The description of this error names the program and the process that hold the device, so it is
  // the same text as in the event and not a fixed one.
  EXPECT_EQ(errors[0].name, kx_scanner_err_description(SCANNER_ERR_OPENED_BY_OTHER_PROCESS));
}

TEST_F(manager_test, async_answer_and_read_to_end) {
  // Set before start(), because the driver asks during initialisation. The answer works in
  // reverse: 1 turns async transfer off and 0 leaves it on.
  events().set_async_answer(1);
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(events().events(SCANNER_EVENT_QUERY_ASYNC).size(), 1u);
  EXPECT_FALSE(scanner_manager::async_transfer());
  // A second initialisation keeps the manager and does not ask again.
  ASSERT_EQ(kx_scanner_initialize(&event_recorder::callback), 0);
  EXPECT_EQ(events().events(SCANNER_EVENT_QUERY_ASYNC).size(), 1u);
  // The question belongs to a new manager, so the old one has to end before a different answer can
  // count.
  kx_scanner_uninitialize();
  events().set_async_answer(0);
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_TRUE(scanner_manager::async_transfer());

  // Two host names, compared without regard to case but as a whole, turn reading to the end off:
  // "SIMPLE-SCAN" matches and "scanimage.exe" does not. Any other name tried here, even an empty
  // one, leaves it on.
  for (auto [host, eof] : {std::pair{"scanimage", false}, {"SIMPLE-SCAN", false},
                          {"scanimage.exe", true}, {"xsane", true}, {"", true}}) {
    scanner_manager::decide_read_eof(host);
    EXPECT_EQ(scanner_manager::read_to_end(), eof) << host;
  }
}

TEST_F(manager_test, uninitialize_leaves_nothing_running) {
  // Plugged before the count, so threads the emulator may start for it are not taken for the
  // driver's.
  ASSERT_TRUE(kxsim::plug(loopback_entry("a", 1)));
  const size_t before = thread_count();
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(events().wait_for(SCANNER_EVENT_DEVICE_ARRIVED, 1));
  kx_scanner* h = open(product);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(kx_scanner_close(h, true), 0);
  kx_scanner_uninitialize();
  EXPECT_EQ(thread_count(), before);
  // Nothing is left to notice a device.
  const size_t seen = events().events().size();
  // A monitor left running would see this departure and record an event or show up as a thread.
  ASSERT_TRUE(kxsim::unplug("a"));
  EXPECT_EQ(thread_count(), before);
  EXPECT_EQ(events().events().size(), seen);
}

TEST_F(manager_test, a_departure_while_the_process_ends_reads_nothing_destroyed) {
  // The program's device leaves while it ends, after its static objects are
  // destroyed. A read of any of them is caught by the sanitizer build, else
  // by valgrind.
  int out[2];
  // The child writes its output into the pipe, and the end of that output tells the test that the
  // process is gone.
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
#ifdef KX_SANITIZER_RUNTIME
  std::vector<std::string> words{EXIT_DEPARTURE};
#else
  // Valgrind returns 99 when it finds an error, so the check for exit code 0 below also catches a
  // bad read.
  std::vector<std::string> words{"valgrind", "-q", "--error-exitcode=99", EXIT_DEPARTURE};
#endif
  // Points into the strings of words, which must stay unchanged until the process is started. The
  // null at the end is required by posix_spawnp.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // While this process kept its own writing end open, the read below would not see the end of the
  // output.
  close(out[1]);
  // Its output closes when it ends; a process that hangs while ending is
  // killed at the limit.
  std::string said;
  const auto limit = std::chrono::steady_clock::now() + 120s;
  pollfd ready{out[0], POLLIN, 0};
  for (;;) {
    // The time left is worked out for each byte, so 120 seconds is the limit for the whole run.
    // The loop ends at the limit, on an error or when read returns 0 at the end of the output.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        limit - std::chrono::steady_clock::now());
    char c;
    if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0 || read(out[0], &c, 1) != 1)
      break;
    said += c;
  }
  close(out[0]);
  const bool ended = std::chrono::steady_clock::now() < limit;
  // Killed before waitpid, which has no time limit and would hang together with the process.
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(ended) << "the process did not end";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The exit code alone is not enough: the program also ends with 0 when its wait for the
  // departure runs out, but then prints nothing.
  EXPECT_EQ(said, "left\n");
}

}  // namespace
