// The writers' lock file: private to its owner, and a writer never waits for ever.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "file_write_lock.h"
#include "second_user.h"

using kx::files::file_write_lock;

namespace {

std::string folder() { return std::string(std::getenv("TMPDIR")) + "/"; }

// Permission bits only, without the file type. A missing file answers 0, which cannot pass for the
// expected 0600.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(file_write_lock, its_file_is_open_to_its_owner_only) {
  const std::string data = folder() + "settings.ini";
  { const file_write_lock hold(data); EXPECT_TRUE(hold.held()); }
  // The holder's scope has ended, yet the lock file is still there to examine: releasing the lock
  // does not remove it.
  EXPECT_EQ(mode_of(file_write_lock::lock_path(data)), 0600u);

  // A lock file of an earlier version that others could read (and so lock).
  const std::string old = folder() + "old.ini";
  // close fails on -1, so this one check covers the open as well.
  ASSERT_EQ(::close(::open(file_write_lock::lock_path(old).c_str(), O_CREAT | O_WRONLY, 0644)), 0);
  // The umask may have removed bits from the mode given to open; chmod sets exactly 0644.
  ASSERT_EQ(::chmod(file_write_lock::lock_path(old).c_str(), 0644), 0);
  { const file_write_lock hold(old); EXPECT_TRUE(hold.held()); }
  EXPECT_EQ(mode_of(file_write_lock::lock_path(old)), 0600u);
}

// A child process holds the lock and never lets go, so this test lasts the full time limit of
// about ten seconds.
TEST(file_write_lock, a_writer_gives_up_after_the_time_limit) {
  const std::string data = folder() + "busy.ini";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const int fd = ::open(file_write_lock::lock_path(data).c_str(), O_RDWR | O_CREAT, 0600);
    // The byte is written only after flock has succeeded, so once the parent has read it the lock
    // is surely taken.
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
    char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) _exit(1);
    ::pause();
    // _exit leaves without running the exit handlers and buffered output the child inherited from
    // the test program.
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const auto start = std::chrono::steady_clock::now();
  const file_write_lock hold(data);
  // Taken at once, before the calls below can overwrite errno.
  const int err = errno;
  const auto waited = std::chrono::steady_clock::now() - start;
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_FALSE(hold.held());
  EXPECT_EQ(err, ETIMEDOUT);
  // The constructor sets its deadline after start was read and gives up only once that is reached,
  // so the wait cannot be shorter than the limit. The upper bound leaves 5 s for a slow machine.
  EXPECT_GE(waited, std::chrono::milliseconds(file_write_lock::wait_limit_ms));
  EXPECT_LT(waited, std::chrono::milliseconds(file_write_lock::wait_limit_ms + 5000));
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(file_write_lock, another_user_can_neither_hold_ours_nor_plant_theirs) {
  const kxtest::second_user other;
  if (!other.available()) GTEST_SKIP() << other.why_not();
  const std::string ours = folder() + "ours.ini";
  { const file_write_lock hold(ours); ASSERT_TRUE(hold.held()); }
  const std::string lock = file_write_lock::lock_path(ours);
  // The lambda answers 0 only when the open fails with EACCES, so a failure for another reason
  // does not count as protection.
  EXPECT_EQ(other.run([&] { return ::open(lock.c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1; }), 0);

  // In a folder everyone may write, their lock file in our file's place is
  // refused at once rather than waited for.
  const std::string shared = folder() + "shared/";
  ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
  // mkdir's mode is cut by the umask; the other user needs the full 01777 to create a file here.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string planted = file_write_lock::lock_path(shared + "data.ini");
  EXPECT_EQ(other.run([&] {
    // Mode 0666 keeps the permission bits from being the reason for a refusal, so the test is
    // about the owner check and its EPERM.
    const int fd = ::open(planted.c_str(), O_RDWR | O_CREAT, 0666);
    return fd >= 0 && ::fchmod(fd, 0666) == 0 ? 0 : 1;
  }), 0);
  const auto start = std::chrono::steady_clock::now();
  const file_write_lock hold(shared + "data.ini");
  EXPECT_FALSE(hold.held());
  EXPECT_EQ(errno, EPERM);
  // Two seconds is far below the ten of wait_limit_ms, which tells a refusal from a wait that ran
  // out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
