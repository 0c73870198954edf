// usb_manager over the emulator: when and on which thread events arrive,
// the back end's choice, and exclusive use across processes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "device_lock.h"
#include "manager_fixture.h"
#include "second_user.h"
#include "device_locks.h"
#include "usb/tests/holder_process.h"

extern char** environ;

using namespace std::chrono_literals;

namespace {

class usb_manager_test : public manager_fixture {};

TEST_F(usb_manager_test, device_present_at_start_is_seen_at_once) {
  ASSERT_TRUE(kxsim::plug(registers_entry("dev")));
  auto t0 = std::chrono::steady_clock::now();
  usb_manager::instance()->register_hotplug(&record_usb_event, &log_);
  ASSERT_TRUE(log_.wait_for(1, 2000ms));
  auto ev = log_.events()[0];
  EXPECT_LT(ev.when - t0, limit_ms(500));
  EXPECT_EQ(ev.code, USB_EVENT_DEVICE_ARRIVED);
  EXPECT_EQ(ev.vid, kx::edition::brand_vendor_id);
  EXPECT_EQ(usb_manager::instance()->init_result(), 0);
}

TEST_F(usb_manager_test, devices_present_at_a_slow_start_reach_the_handler_before_registration_returns) {
  // A loaded machine may take more than a second from the manager's creation
  // to the first registration: the start-up reports then go through the PnP
  // thread, and a front end listing devices right after must still see them.
  ASSERT_TRUE(kxsim::plug(registers_entry("dev")));
  auto created = std::chrono::steady_clock::now();
  usb_manager::instance();
  std::this_thread::sleep_until(created + 1200ms);
  usb_manager::instance()->register_hotplug(&record_usb_event, &log_);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_.events()[0].code, USB_EVENT_DEVICE_ARRIVED);
}

TEST_F(usb_manager_test, early_events_on_the_reporting_thread_later_ones_on_the_pnp_thread) {
  auto created = std::chrono::steady_clock::now();
  usb_manager::instance()->register_hotplug(&record_usb_event, &log_);
  // Within the first second: handed over at once by the thread that reports.
  ASSERT_TRUE(kxsim::plug(registers_entry("dev")));
  ASSERT_TRUE(log_.wait_for(1));
  ASSERT_TRUE(kxsim::unplug("dev"));
  ASSERT_TRUE(log_.wait_for(2));
  auto early = log_.events();
  EXPECT_LT(early[1].when - created, 1000ms);
  EXPECT_NE(early[1].thread, std::this_thread::get_id());

  // After two seconds: queued for the PnP thread, an arrival 50 ms late.
  std::this_thread::sleep_until(created + 2000ms);
  auto plugged = std::chrono::steady_clock::now();
  ASSERT_TRUE(kxsim::replug("dev"));
  ASSERT_TRUE(log_.wait_for(3));
  ASSERT_TRUE(kxsim::unplug("dev"));
  ASSERT_TRUE(log_.wait_for(4));
  auto late = log_.events();
  EXPECT_EQ(late[2].code, USB_EVENT_DEVICE_ARRIVED);
  EXPECT_GE(late[2].when - plugged, 50ms);
  EXPECT_NE(late[2].thread, early[0].thread);
  EXPECT_NE(late[2].thread, early[1].thread);
  EXPECT_EQ(late[3].code, USB_EVENT_DEVICE_LEFT);
  EXPECT_EQ(late[2].thread, late[3].thread);
  EXPECT_EQ(late[2].dev, early[0].dev);  // the same object, refreshed
}

TEST(usb_manager_choice, unknown_back_end_fails_loudly_with_no_devices) {
  setenv("KX_USB_BACKEND", "nonsense", 1);
  event_log log;
  usb_manager::instance()->register_hotplug(&record_usb_event, &log);
  EXPECT_EQ(usb_manager::instance()->init_result(), SCANNER_ERR_USB_INIT_FAILED);
  usb_io* io = nullptr;
  EXPECT_EQ(usb_manager::instance()->open(nullptr, &io), SCANNER_ERR_DEVICE_NOT_FOUND);
  EXPECT_EQ(usb_manager::instance()->open(nullptr, nullptr), SCANNER_ERR_INVALID_PARAMETER);
  usb_manager::clear();
  EXPECT_EQ(log.size(), 0u);
}


TEST_F(usb_manager_test, second_process_is_refused_with_the_holders_text) {
  holder first;
  ASSERT_EQ(first.answer(), "open");
  usbscan::libusb_device* dev = start_with(registers_entry("shared"));
  ASSERT_NE(dev, nullptr);
  std::string text;
  usb_io* io = nullptr;
  EXPECT_EQ(usb_manager::instance()->open(dev, &io, &text), SCANNER_ERR_OPENED_BY_OTHER_PROCESS);
  EXPECT_EQ(io, nullptr);
  EXPECT_NE(text.find("usb_holder(pid: " + std::to_string(first.pid()) + ")"), std::string::npos)
      << text;
  first.stop();
  EXPECT_EQ(usb_manager::instance()->open(dev, &io_), 0);
  holder second;
  EXPECT_EQ(second.answer(), "0x" + [] {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", unsigned(SCANNER_ERR_OPENED_BY_OTHER_PROCESS));
    return std::string(hex);
  }());
}

TEST_F(usb_manager_test, different_devices_in_two_processes_are_both_opened_the_same_one_once) {
  // Both processes number their device 1 on its bus: only the port tells
  // the two devices apart.
  holder other(3);
  ASSERT_EQ(other.answer(), "open");
  nlohmann::json mine = registers_entry("mine", 2);
  mine["address"] = 0;
  nlohmann::json theirs = registers_entry("theirs", 3);
  theirs["address"] = 0;
  // The first device here: number 1, as theirs is there.
  ASSERT_NO_FATAL_FAILURE(open_device(mine));
  ASSERT_TRUE(kxsim::plug(theirs));
  ASSERT_TRUE(log_.wait_for(2));
  usbscan::libusb_device* same = nullptr;
  for (const auto& e : log_.events())
    if (usbscan::libusb_get_device_info(e.dev).port_number == 3) same = e.dev;
  ASSERT_NE(same, nullptr);
  std::string text;
  usb_io* io = nullptr;
  EXPECT_EQ(usb_manager::instance()->open(same, &io, &text), SCANNER_ERR_OPENED_BY_OTHER_PROCESS);
  EXPECT_NE(text.find("(pid: " + std::to_string(other.pid()) + ")"), std::string::npos) << text;
}

// Another local user can neither lock a device node it may not open nor
// reach the locks of our emulated devices: what it holds blocks no one else.
TEST_F(usb_manager_test, another_user_cannot_block_our_devices) {
  kxtest::second_user other;
  if (!other.available()) GTEST_SKIP() << other.why_not();
  const std::string tmp = std::getenv("TMPDIR");
  const std::string node = tmp + "/node";
  ASSERT_EQ(close(open(node.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  EXPECT_EQ(other.run([&] {
    std::unique_ptr<usbscan::device_lock> lock;
    std::string holder_text;
    return usbscan::lock_device_file(node, false, lock, holder_text) == usbscan::LIBUSB_ERROR_ACCESS ? 0 : 1;
  }), 0);

  // The same emulated device in a process of that user: its lock lives in
  // that user's own folder, ours in ours.
  const std::string their_tmp = tmp + "/other-user";
  ASSERT_EQ(mkdir(their_tmp.c_str(), 0700), 0);
  ASSERT_EQ(chown(their_tmp.c_str(), other.uid(), other.gid()), 0);
  holder theirs(0, other.command_prefix(), {"TMPDIR=" + their_tmp});
  ASSERT_EQ(theirs.answer(), "open");
  ASSERT_NO_FATAL_FAILURE(open_device(registers_entry("shared")));
  // Nor can it plant a lock in our folder.
  std::string why;
  const std::string ours = kxsim::device_lock_folder(&why);
  ASSERT_FALSE(ours.empty()) << why;
  EXPECT_EQ(other.run([&] {
    std::unique_ptr<usbscan::device_lock> lock;
    std::string holder_text;
    return usbscan::lock_device_file(ours + "/planted.lock", true, lock, holder_text) ==
                   usbscan::LIBUSB_ERROR_ACCESS
               ? 0
               : 1;
  }), 0);
}

// A device node others may read (0664): another user who opens it read-only
// and locks it in every way the kernel lets a reader must not keep us from
// using it; with write access their lock does keep us out, and names them.
TEST_F(usb_manager_test, a_reader_of_the_device_node_cannot_take_its_lock) {
  kxtest::second_user other;
  if (!other.available()) GTEST_SKIP() << other.why_not();
  const std::string node = std::string(std::getenv("TMPDIR")) + "/readable-node";
  ASSERT_EQ(close(open(node.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  ASSERT_EQ(chmod(node.c_str(), 0664), 0);
  auto hold_until_told = [&](int open_flags, int ready_fd, int go_fd) {
    return other.start([=] {
      const int fd = open(node.c_str(), open_flags | O_CLOEXEC);
      if (fd < 0) _exit(3);
      struct flock read_lock {};
      read_lock.l_type = F_RDLCK;
      read_lock.l_whence = SEEK_SET;
      struct flock write_lock = read_lock;
      write_lock.l_type = F_WRLCK;
      // Whatever it may take: a whole-file flock and a lock of its access.
      flock(fd, LOCK_EX | LOCK_NB);
      const bool writer = (open_flags & O_ACCMODE) == O_RDWR;
      fcntl(fd, F_OFD_SETLK, writer ? &write_lock : &read_lock);
      char byte = 1;
      if (write(ready_fd, &byte, 1) != 1) _exit(4);
      return read(go_fd, &byte, 1) >= 0 ? 0 : 5;
    });
  };
  for (const bool with_write_access : {false, true}) {
    ASSERT_EQ(chown(node.c_str(), with_write_access ? other.uid() : 0, 0), 0);
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t them = hold_until_told(with_write_access ? O_RDWR : O_RDONLY, ready[1], go[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    std::unique_ptr<usbscan::device_lock> lock;
    std::string holder_text;
    const int rc = usbscan::lock_device_file(node, false, lock, holder_text);
    if (with_write_access) {
      EXPECT_EQ(rc, usbscan::LIBUSB_ERROR_BUSY);
      EXPECT_NE(holder_text.find("(pid: " + std::to_string(them) + ")"), std::string::npos) << holder_text;
    } else {
      EXPECT_EQ(rc, 0) << "a reader's lock kept us out";
    }
    lock.reset();
    EXPECT_EQ(write(go[1], &byte, 1), 1);
    EXPECT_EQ(kxtest::second_user::wait(them), 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
  }
}

TEST(usb_lock_holder, the_holders_text_is_printable_and_bounded) {
  struct row {
    std::string text;
    std::string shown;
  } rows[] = {
      {"scanimage(pid: 42)", "scanimage(pid: 42)"},
      {"\x1b[2J\x1b]0;owned\x07x(pid: 1)", "?[2J?]0;owned?x(pid: 1)"},
      {"扫描(pid: 7)", "扫描(pid: 7)"},
      {"\xc2\x9b" "31m\xff\xe6\x89", "?31m???"},
      {std::string(300, 'a'), std::string(255, 'a')},
  };
  for (const auto& r : rows) EXPECT_EQ(usbscan::printable_text(r.text, 255), r.shown) << r.text;
}

}  // namespace
