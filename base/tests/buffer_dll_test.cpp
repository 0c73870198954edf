// Byte buffers and libraries loaded at run time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "KxBase.h"
#include "svc_test_util.h"

// Sanitizer builds must answer a huge allocation with null, as the plain allocator does.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
  return "allocator_may_return_null=1";
}

namespace {

TEST(Buffer, OwningBorrowingAndClones) {
  KxBuffer buffer = nullptr;
  // A size of zero and a null source are both refused as invalid arguments, 3.
  EXPECT_EQ(KxBase_CreateBuffer(0, &buffer), 3);
  EXPECT_EQ(KxBase_CreateBufferFromData(nullptr, 4, &buffer), 3);
  EXPECT_EQ(KxBase_CreateBufferWithData(nullptr, 4, &buffer), 3);
  // No machine can give 2^62 bytes, so this must come back as out of memory, 2, and not end the
  // process.
  EXPECT_EQ(KxBase_CreateBuffer(size_t(1) << 62, &buffer), 2);

  char caller[] = "borrowed";
  KxBuffer borrowing = nullptr, clone = nullptr;
  // The size is 9, the eight letters and their zero, so the clone can later be compared as a C
  // string.
  ASSERT_EQ(KxBase_CreateBufferWithData(caller, sizeof caller, &borrowing), 0);
  void* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(KxBase_GetBufferData(borrowing, &data), 0);
  ASSERT_EQ(KxBase_GetBufferSize(borrowing, &size), 0);
  // The same address, not just equal bytes, shows that the buffer borrows the caller's memory.
  EXPECT_EQ(data, caller);
  EXPECT_EQ(size, sizeof caller);
  ASSERT_EQ(KxBase_CloneBuffer(borrowing, &clone), 0);
  EXPECT_EQ(KxBase_DestroyBuffer(borrowing), 0);
  EXPECT_STREQ(caller, "borrowed");  // the caller's bytes stay
  std::memset(caller, 0, sizeof caller);
  ASSERT_EQ(KxBase_GetBufferData(clone, &data), 0);
  EXPECT_STREQ(static_cast<char*>(data), "borrowed");  // the clone owns its copy
  EXPECT_EQ(KxBase_DestroyBuffer(clone), 0);

  KxBuffer copy = nullptr;
  ASSERT_EQ(KxBase_CreateBufferFromData("abc", 3, &copy), 0);
  ASSERT_EQ(KxBase_GetBufferData(copy, &data), 0);
  EXPECT_EQ(std::string(static_cast<char*>(data), 3), "abc");
  EXPECT_EQ(KxBase_DestroyBuffer(copy), 0);
  EXPECT_EQ(KxBase_DestroyBuffer(nullptr), 3);
}

std::string logLines() {
  char folder[4096];
  KxBase_GetLogFilePath(folder, sizeof folder);
  // The pattern stands outside the quotes so that the shell expands it; with no log yet the result
  // is just empty.
  return kxtest::run(std::string("cat '") + folder + "'*.log 2>/dev/null");
}

TEST(Dll, MissingLibraryAnswers10WithOneLogLine) {
  KxDll dll = nullptr;
  EXPECT_EQ(KxBase_CreateDll("/no/such/libnothing.so", &dll), 10);
  EXPECT_EQ(dll, nullptr);
  const std::string logs = logLines();
  // The path stands twice: first as the name asked for, then as the start of the loader's own
  // message.
  const std::string line =
      "[ERR] KxBase_CreateDll: dlopen fail, /no/such/libnothing.so /no/such/libnothing.so: cannot "
      "open shared object file";
  ASSERT_NE(logs.find(line), std::string::npos) << logs;
  // The first and the last match are at the same place only when the line was logged once.
  EXPECT_EQ(logs.find(line), logs.rfind(line));
  EXPECT_EQ(KxBase_CreateDll(nullptr, &dll), 3);
}

TEST(Dll, LoadsByFullPathWithItsDependencyBesideIt) {
  const std::string folder = kxtest::freshFolder("dll") + "/";
  kxtest::run("cp '" + kxtest::binFolder() + "libkxtest_dll_fixture.so' '" + kxtest::binFolder() +
              "libkxtest_dll_dep.so' '" + folder + "'");
  // A RUNPATH of $ORIGIN sends the loader to the library's own folder for its dependency, which is
  // why both files are copied together.
  EXPECT_NE(kxtest::run("readelf -d '" + folder + "libkxtest_dll_fixture.so'").find("RUNPATH"),
            std::string::npos);
  EXPECT_NE(kxtest::run("readelf -d '" + folder + "libkxtest_dll_fixture.so'").find("[$ORIGIN]"),
            std::string::npos);
  // From "/" the dependency cannot be found by way of the current folder.
  ASSERT_EQ(KxBase_SetCurrentDir("/"), 0);
  KxDll dll = nullptr;
  ASSERT_EQ(KxBase_CreateDll((folder + "libkxtest_dll_fixture.so").c_str(), &dll), 0);
  void* proc = nullptr;
  ASSERT_EQ(KxBase_GetDllProcAddress(dll, "kxtest_answer", &proc), 0);
  // The dependency gives 41 and the fixture adds 1, so 42 needs both libraries loaded.
  EXPECT_EQ(reinterpret_cast<int (*)()>(proc)(), 42);
  void* byOrdinal = nullptr;
  // A small number in place of the name pointer is an ordinal: 1 finds KxOrdinal_1, an alias of
  // kxtest_answer, hence the same address.
  ASSERT_EQ(KxBase_GetDllProcAddress(dll, reinterpret_cast<const char*>(1), &byOrdinal), 0);
  EXPECT_EQ(byOrdinal, proc);
  EXPECT_EQ(KxBase_GetDllProcAddress(dll, reinterpret_cast<const char*>(2), &byOrdinal), 1);
  // It held a good address before, so the failed lookup must have cleared it.
  EXPECT_EQ(byOrdinal, nullptr);
  EXPECT_EQ(KxBase_GetDllProcAddress(dll, "missing", &proc), 1);
  EXPECT_EQ(proc, nullptr);
  EXPECT_EQ(KxBase_DestroyDll(dll), 0);
  ASSERT_EQ(KxBase_SetCurrentDir(std::getenv("KX_TEST_ROOT")), 0);
}

TEST(Dll, BareNamesComeFromTheProgramsFolderNeverTheCurrentOne) {
  KxDll dll = nullptr;
  ASSERT_EQ(KxBase_CreateDll("libkxtest_dll_fixture.so", &dll), 0);  // beside the program
  KxBase_DestroyDll(dll);

  const std::string folder = kxtest::freshFolder("cwd-dll");
  // The new name exists only in the folder made current, so finding it would prove that this
  // folder is searched.
  kxtest::run("cp '" + kxtest::binFolder() + "libkxtest_dll_fixture.so' '" + folder +
              "/libkxtest_only_here.so'");
  ASSERT_EQ(KxBase_SetCurrentDir(folder.c_str()), 0);
  EXPECT_EQ(KxBase_CreateDll("libkxtest_only_here.so", &dll), 10);
  ASSERT_EQ(KxBase_SetCurrentDir(std::getenv("KX_TEST_ROOT")), 0);
}

}  // namespace
