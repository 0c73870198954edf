/*
 * Checks that a shared-memory key has one creator at a time and that a later taker can read who
 * holds it. Tokens made by take() play the holders within this process; the holder struct starts
 * the SHM_HOLDER program to play one in another process. Names are built from the process id, and
 * remove_at_end unlinks them when a test ends.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Keys of their own per run, so that parallel runs never meet; the objects
// are removed when the test ends (the driver itself never removes them).
uint64_t test_key(uint32_t n) { return (uint64_t{static_cast<uint32_t>(getpid())} << 32) | n; }

// Declare it before the tokens of a test: locals are destroyed in reverse order, so the name goes
// after they have let go.
struct remove_at_end {
  uint64_t key;
  ~remove_at_end() { shm_unlink(shared_memory::name_of(key).c_str()); }
};

struct token_deleter {
  void operator()(shared_memory* p) const { p->release(); }
};
using token = std::unique_ptr<shared_memory, token_deleter>;

token take(uint64_t key, uint32_t size = 1024) {
  token t(new shared_memory(key, size));
  t->init();
  return t;
}

// A holder process started with fork and exec.
struct holder {
  pid_t pid = -1;
  std::string said;

  explicit holder(uint64_t key) {
    int out[2];
    if (pipe(out) != 0) return;
    char key_text[32];
    snprintf(key_text, sizeof(key_text), "%llx", static_cast<unsigned long long>(key));
    pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(SHM_HOLDER, SHM_HOLDER, key_text, static_cast<char*>(nullptr));
      // Reached only when exec fails; _exit leaves without running the exit handlers copied from
      // the test program.
      _exit(127);
    }
    // With the parent's write end closed, the read below ends when the child dies without a line,
    // instead of blocking forever.
    close(out[1]);
    // Its first line tells that the key is taken (or not).
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') said += c;
    close(out[0]);
  }
  void kill_it() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    // Waiting reaps the child, so it is certainly gone when the next token tries the key.
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~holder() { kill_it(); }
};

TEST(SharedMemory, NameOfKey) {
  const char* was = getenv("KX_SHM_PREFIX");
  const std::string saved = was ? was : "";
  unsetenv("KX_SHM_PREFIX");
  // The upper 32 bits of the key, 0x00003a7d, come first, then the lower 32, 0x00010203.
  EXPECT_EQ(shared_memory::name_of(0x3a7d00010203ull), "/scanner_0x00003a7d-00010203");
  setenv("KX_SHM_PREFIX", "t1.", 1);
  EXPECT_EQ(shared_memory::name_of(0x3a7d00010203ull), "/t1.scanner_0x00003a7d-00010203");
  setenv("KX_SHM_PREFIX", "a/b", 1);
  // A prefix containing a slash is ignored as a whole.
  EXPECT_EQ(shared_memory::name_of(0x3a7d00010203ull), "/scanner_0x00003a7d-00010203");
  if (was)
    setenv("KX_SHM_PREFIX", saved.c_str(), 1);
  else
    unsetenv("KX_SHM_PREFIX");
}

TEST(SharedMemory, SecondObjectInOneProcessIsRefused) {
  const uint64_t key = test_key(1);
  remove_at_end cleanup{key};
  token first = take(key);
  ASSERT_GE(first->handle(), 0);
  EXPECT_TRUE(first->is_creator());
  token second = take(key);
  EXPECT_FALSE(second->is_creator());
  const std::string text = second->holder_text();
  EXPECT_EQ(text, "t_drv_platform(pid: " + std::to_string(getpid()) + ")");

  // Let go of the first: the key is free again.
  first.reset();
  second.reset();
  token third = take(key);
  EXPECT_TRUE(third->is_creator());
}

TEST(SharedMemory, AnotherProcessHoldsTheKeyUntilItDies) {
  const uint64_t key = test_key(2);
  remove_at_end cleanup{key};
  holder other(key);
  ASSERT_EQ(other.said, "creator");
  {
    token mine = take(key);
    EXPECT_FALSE(mine->is_creator());
    EXPECT_EQ(mine->holder_text(), "shm_holder(pid: " + std::to_string(other.pid) + ")");
  }
  other.kill_it();
  token mine = take(key);
  EXPECT_TRUE(mine->is_creator());

  holder late(key);
  EXPECT_EQ(late.said, "held");
}

TEST(SharedMemory, ForgedLengthIsClamped) {
  const uint64_t key = test_key(3);
  remove_at_end cleanup{key};
  token first = take(key, 64);
  ASSERT_TRUE(first->is_creator());
  const uint32_t forged = 0xFFFFFFFF;
  // Overwrites the four bytes at offset 0, where the length of the holder text is kept.
  ASSERT_EQ(pwrite(first->handle(), &forged, sizeof(forged), 0), 4);
  token second = take(key, 64);
  ASSERT_FALSE(second->is_creator());
  const std::string text = second->holder_text();
  // The length is cut to what the block can hold: 64 bytes less the 4 of the length field.
  EXPECT_EQ(text.size(), 60u);
  EXPECT_EQ(text.compare(0, 14, "t_drv_platform"), 0);
}

TEST(SharedMemory, TextThatDoesNotFitIsNotWritten) {
  remove_at_end cleanup{test_key(4)};
  // Eight bytes leave only four after the length field, too few for the holder's name and pid.
  token first = take(test_key(4), 8);
  ASSERT_TRUE(first->is_creator());
  token second = take(test_key(4), 8);
  EXPECT_EQ(second->holder_text(), "");
}

}  // namespace
