// Crash handling: the registered function runs once on the faulting thread and
// writes a dump that names the fault; then the process dies of its signal.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "KxBase.h"
#include "svc_test_util.h"

// Unmapped, and not null, so that only the hardware notices.
volatile int* g_nowhere = reinterpret_cast<volatile int*>(8);
volatile int g_depthLimit = 0;  // 0: no limit, the recursion runs off the stack

// Exported (the test program is linked with its symbols visible) so the dump can name it.
extern "C" __attribute__((noinline, visibility("default"))) void kxtest_fault_here() {
  *g_nowhere = 1;
}

extern "C" __attribute__((noinline, visibility("default"))) int kxtest_recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (g_depthLimit != 0 && depth >= g_depthLimit) return frame[0];
  return kxtest_recurse(depth + 1) + frame[0];
}

namespace {

std::string g_dump, g_marker;

// Appends a text to the marker file with calls that are safe in a signal handler.
void mark(const char* text) {
  const int fd = open(g_marker.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  (void)!write(fd, text, std::strlen(text));
  close(fd);
}

void onCrash(void* address, void* param) {
  mark(static_cast<const char*>(param));
  Dl_info info{};
  if (dladdr(address, &info) && info.dli_sname) {
    mark(" at ");
    mark(info.dli_sname);
  }
  mark(KxBase_MakeCrashFile("/no/such/folder/crash.dmp") == 4 ? " unwritable-4" : " unwritable-?");
  mark(KxBase_MakeCrashFile(g_dump.c_str()) == 0 ? " dumped\n" : " not-dumped\n");
}

void neverCalled(void*, void*) { mark("wrong function\n"); }

class CrashDump : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder =
        kxtest::freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    g_dump = folder + "/crash.dmp";
    g_marker = folder + "/marker";
  }
  std::string dump() { return kxtest::readFile(g_dump); }
  std::string marker() { return kxtest::readFile(g_marker); }
};

TEST_F(CrashDump, OutsideACrashNoFileIsMade) {
  EXPECT_EQ(KxBase_MakeCrashFile(g_dump.c_str()), 1);
  EXPECT_FALSE(kxtest::exists(g_dump));
  EXPECT_EQ(KxBase_RegisterCrashFunc(nullptr, nullptr), 3);
}

TEST_F(CrashDump, SegmentationFault) {
  static char param[] = "called";
  EXPECT_EXIT(
      {
        KxBase_RegisterCrashFunc(neverCalled, nullptr);
        KxBase_RegisterCrashFunc(onCrash, param);  // replaces the first
        kxtest_fault_here();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ(marker(), "called at kxtest_fault_here unwritable-4 dumped\n");
  const std::string text = dump();
  EXPECT_EQ(text.rfind("KXCRASH 1\nsignal 11 SIGSEGV\n", 0), 0u) << text;
  EXPECT_NE(text.find("fault address 0x8\n"), std::string::npos);
  EXPECT_NE(text.find("\nrip 0x"), std::string::npos);
  EXPECT_NE(text.find("[backtrace]"), std::string::npos);
  EXPECT_NE(text.find(" kxtest_fault_here+0x"), std::string::npos) << text;
  EXPECT_NE(text.find("[threads]\nthread "), std::string::npos);
  EXPECT_NE(text.find("[memory map]\n"), std::string::npos);
  EXPECT_NE(text.find("libRyBase.so\n"), std::string::npos);
}

// The dump is the user's alone, and a link planted under its name is
// replaced, never followed: what it points at stays as it was.
TEST_F(CrashDump, DumpIsPrivateAndNeverFollowsALink) {
  const std::string target = g_dump + ".victim";
  kxtest::writeFile(target, "precious");
  ASSERT_EQ(symlink(target.c_str(), g_dump.c_str()), 0);
  static char param[] = "called";
  EXPECT_EXIT(
      {
        KxBase_RegisterCrashFunc(onCrash, param);
        kxtest_fault_here();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ(kxtest::readFile(target), "precious");
  struct stat st {};
  ASSERT_EQ(lstat(g_dump.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(dump().rfind("KXCRASH 1\n", 0), 0u);
}

extern "C" __attribute__((noinline, visibility("default"))) void kxtest_throw_uncaught(KxThread,
                                                                                       void*) {
  throw std::runtime_error("uncaught");
}

TEST_F(CrashDump, UncaughtException) {
  static char param[] = "aborted";
  EXPECT_EXIT(
      {
        KxBase_RegisterCrashFunc(onCrash, param);
        KxThread thread = nullptr;  // nothing catches on a library thread
        KxBase_OpenThread(kxtest_throw_uncaught, nullptr, &thread);
        KxBase_CloseThread(thread);
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_NE(marker().find("aborted"), std::string::npos);
  EXPECT_EQ(dump().rfind("KXCRASH 1\nsignal 6 SIGABRT\n", 0), 0u);
  EXPECT_NE(dump().find(" kxtest_throw_uncaught+0x"), std::string::npos) << dump();
}

void overflow(KxThread, void*) { kxtest_recurse(0); }

TEST_F(CrashDump, StackOverflowInALibraryThread) {
  static char param[] = "overflowed";
  EXPECT_EXIT(
      {
        KxBase_RegisterCrashFunc(onCrash, param);
        KxThread thread = nullptr;
        KxBase_OpenThread(overflow, nullptr, &thread);
        KxBase_CloseThread(thread);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ(marker(), "overflowed at kxtest_recurse unwritable-4 dumped\n");
  EXPECT_NE(dump().find(" kxtest_recurse+0x"), std::string::npos);
}

}  // namespace
