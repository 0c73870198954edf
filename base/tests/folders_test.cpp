// Folders, program names, path parts and file-system calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "KxBase.h"
#include "svc_test_util.h"

namespace {

using PathFunc = int (*)(const char*, char*, unsigned int);

// One row of the table: a call, its return code and what the buffer must hold afterwards, which is
// the marker text when the call fails.
struct PathCase {
  PathFunc func;
  const char* name;
  const char* path;
  int rc;
  const char* text;
};

std::string call(PathFunc f, const char* path, int* rc) {
  // The buffer starts with a marker, so a failing call that still writes something is noticed.
  char buf[256] = "<untouched>";
  *rc = f(path, buf, sizeof buf);
  return buf;
}

TEST(PathParts, Table) {
  // A dot in a folder name is no extension: "/a/b.c/file" has no suffix, and its prefix is the
  // whole path. A closing dot gives an empty suffix with success, unlike no dot at all.
  // Standardising turns both separators into "/" and makes one of each run, even at the start.
  const PathCase cases[] = {
      {KxBase_GetFileName, "name", "/a/b.c/file.txt", 0, "file.txt"},
      {KxBase_GetFileName, "name", "/a/b/", 0, ""},
      {KxBase_GetFileName, "name", "C:\\dir\\file.txt", 0, "file.txt"},
      {KxBase_GetFileName, "name", "a\\b/c\\d", 0, "c\\d"},  // the native "/" first
      {KxBase_GetFileName, "name", "plain", 1, "<untouched>"},
      {KxBase_GetFilePath, "path", "/a/b/file.txt", 0, "/a/b/"},
      {KxBase_GetFilePath, "path", "plain", 1, "<untouched>"},
      {KxBase_GetFilePrefix, "prefix", "/a/b.c/file.tar.gz", 0, "/a/b.c/file.tar"},
      {KxBase_GetFilePrefix, "prefix", "/a/b.c/file", 0, "/a/b.c/file"},
      {KxBase_GetFilePrefix, "prefix", "/a/file.", 0, "/a/file"},
      {KxBase_GetFileSuffix, "suffix", "/a/b.c/file.tar.gz", 0, "gz"},
      {KxBase_GetFileSuffix, "suffix", "/a/b.c/file", 1, "<untouched>"},
      {KxBase_GetFileSuffix, "suffix", "/a/file.", 0, ""},
      {KxBase_StandardiseFileName, "standard", "a//b\\/c\\\\d", 0, "a/b/c/d"},
      {KxBase_StandardiseFileName, "standard", "\\\\server\\share\\f", 0, "/server/share/f"},
      {KxBase_StandardiseFileName, "standard", "plain", 0, "plain"},
  };
  for (const PathCase& c : cases) {
    int rc = -1;
    EXPECT_EQ(call(c.func, c.path, &rc), c.text) << c.name << " " << c.path;
    EXPECT_EQ(rc, c.rc) << c.name << " " << c.path;
  }
  char buf[8];
  // A null path, a null buffer and a size of zero are each refused with 3.
  EXPECT_EQ(KxBase_GetFileName(nullptr, buf, sizeof buf), 3);
  EXPECT_EQ(KxBase_GetFileName("/a", nullptr, sizeof buf), 3);
  EXPECT_EQ(KxBase_GetFileName("/a", buf, 0), 3);
}

TEST(PathParts, ExactSizeBufferHasNoRoomForTheZero) {
  char buf[16];
  // "12345" needs six bytes with its zero, so five fail and six are just enough.
  EXPECT_EQ(KxBase_GetFileName("/d/12345", buf, 5), 1);
  EXPECT_EQ(KxBase_GetFileName("/d/12345", buf, 6), 0);
  EXPECT_STREQ(buf, "12345");
  EXPECT_EQ(KxBase_GetUuid(buf, sizeof buf), 1);
}

TEST(UniqueNames, UuidAndTemporaryFileNames) {
  char a[64], b[64];
  // 33 is the exact fit: 32 characters and the zero, with no hyphens.
  ASSERT_EQ(KxBase_GetUuid(a, 33), 0);
  ASSERT_EQ(KxBase_GetUuid(b, sizeof b), 0);
  EXPECT_TRUE(kxtest::matchesShape(a, std::string(12, '~') + "4" + std::string(19, '~'))) << a;
  // The character at index 16 holds the variant bits 10, which leave only 8, 9, a or b; the 4 at
  // index 12 is the version.
  EXPECT_NE(std::string("89ab").find(a[16]), std::string::npos) << a;
  EXPECT_STRNE(a, b);

  // TMPDIR must be set and have no closing "/", or the expected text would be wrong.
  const std::string tmp = std::string(std::getenv("TMPDIR")) + "/";
  char path[256];
  ASSERT_EQ(KxBase_GetTmpPath(path, sizeof path), 0);
  EXPECT_EQ(path, tmp);
  ASSERT_EQ(KxBase_GetTmpFileName("bmp", path, sizeof path), 0);
  EXPECT_TRUE(kxtest::matchesShape(path, tmp + std::string(32, '~') + ".bmp")) << path;
  // With an empty or a null extension the dot goes too.
  ASSERT_EQ(KxBase_GetTmpFileName("", path, sizeof path), 0);
  EXPECT_TRUE(kxtest::matchesShape(path, tmp + std::string(32, '~'))) << path;
  ASSERT_EQ(KxBase_GetTmpFileName(nullptr, path, sizeof path), 0);
  EXPECT_TRUE(kxtest::matchesShape(path, tmp + std::string(32, '~'))) << path;
}

std::string logLines() {
  char folder[4096];
  KxBase_GetLogFilePath(folder, sizeof folder);
  // All logs are read as one text, so tests can compare it before and after a call.
  return kxtest::run(std::string("cat '") + folder + "'*.log 2>/dev/null");
}

TEST(FileSystem, CreateDeleteAndCurrentFolder) {
  const std::string root = kxtest::freshFolder("fs");
  const std::string deep = root + "/a/b/c";
  // None of the three levels exists yet; one call makes them all.
  EXPECT_EQ(KxBase_CreateDir(deep.c_str()), 0);
  const std::string before = logLines();
  EXPECT_EQ(KxBase_CreateDir(deep.c_str()), 0);
  EXPECT_EQ(KxBase_CreateDir((deep + "/").c_str()), 0);
  EXPECT_EQ(logLines(), before);  // an existing folder is no failure

  kxtest::writeFile(root + "/file", "x");
  // A regular file stands where a parent folder is needed, so this is a real failure: it returns 4
  // and is logged.
  EXPECT_EQ(KxBase_CreateDir((root + "/file/sub").c_str()), 4);
  EXPECT_NE(logLines().find("[ERR] KxBase_CreateDir: mkdir fail, " + root + "/file/sub errno="),
            std::string::npos);

  EXPECT_EQ(KxBase_DeleteDir((root + "/a").c_str()), 1);  // not empty
  // Only the deepest folder goes. "a" remains, and is made the current folder below.
  EXPECT_EQ(KxBase_DeleteDir(deep.c_str()), 0);
  EXPECT_EQ(KxBase_DeleteFile((root + "/file").c_str()), 0);
  EXPECT_EQ(KxBase_DeleteFile((root + "/file").c_str()), 1);

  char cwd[4096];
  ASSERT_EQ(KxBase_SetCurrentDir((root + "/a").c_str()), 0);
  ASSERT_EQ(KxBase_GetCurrentDir(cwd, sizeof cwd), 0);
  // The answer carries a closing "/" that was not in the path set.
  EXPECT_EQ(std::string(cwd), root + "/a/");
  EXPECT_EQ(KxBase_SetCurrentDir((root + "/none").c_str()), 1);
  // The current folder belongs to the whole process, so later tests need it put back.
  ASSERT_EQ(KxBase_SetCurrentDir(std::getenv("KX_TEST_ROOT")), 0);
}

TEST(Folders, DocumentsFollowTheUserDirsFile) {
  const std::string home = std::getenv("HOME");
  char path[4096];
  // There is no user-dirs file yet, so the default below the home folder is expected.
  ASSERT_EQ(KxBase_GetDocumentsPath(path, sizeof path), 0);
  EXPECT_EQ(std::string(path), home + "/Documents/");
  const std::string config = std::getenv("XDG_CONFIG_HOME");
  kxtest::writeFile(config + "/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  // The new file counts at once, so the first answer must not be kept, and $HOME inside the value
  // is expanded.
  ASSERT_EQ(KxBase_GetDocumentsPath(path, sizeof path), 0);
  EXPECT_EQ(std::string(path), home + "/Papers/");
  // Left in place, the file would change the documents folder for later tests.
  unlink((config + "/user-dirs.dirs").c_str());
}

TEST(Folders, ModuleNames) {
  char self[4096], lib[4096];
  ASSERT_EQ(KxBase_GetModuleName(nullptr, self, sizeof self), 0);
  const std::string exe = kxtest::selfPath();
  EXPECT_EQ(self, exe);
  // The address of a library function leads to the file of that library.
  ASSERT_EQ(KxBase_GetModuleName(reinterpret_cast<const void*>(&KxBase_GetUuid), lib, sizeof lib),
            0);
  EXPECT_EQ(std::string(lib), kxtest::binFolder() + "libRyBase.so");
  int local = 0;
  // An address on the stack lies in no loaded file, and the answer falls back to the program.
  ASSERT_EQ(KxBase_GetModuleName(&local, lib, sizeof lib), 0);  // in no module
  EXPECT_EQ(lib, exe);
  EXPECT_EQ(KxBase_GetModuleName(nullptr, self, 4), 1);
}

// Runs a copy of the probe program under another name, with or without "first.cfg".
class ProgramFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = kxtest::binFolder();
    folder_ = kxtest::freshFolder("program") + "/";
    // The two dots in the new name show that only ".bin" is cut: folders and name must say
    // "my.probe".
    kxtest::run("cp '" + bin_ + "base_svc_probe' '" + folder_ + "my.probe.bin'");
  }

  std::string folders() {
    // The copy lies away from the library it needs, so the loader is told where to look.
    return kxtest::run("LD_LIBRARY_PATH='" + bin_ + "' '" + folder_ + "my.probe.bin' folders");
  }

  std::string bin_, folder_;
};

TEST_F(ProgramFolders, WithoutFirstCfg) {
  const std::string config = std::getenv("XDG_CONFIG_HOME");
  // Without the file both folders lie under the user's configuration folder, in one named after
  // the program.
  EXPECT_EQ(folders(), "config 0 " + config + "/my.probe/Cfg/\nlog 0 " + config +
                           "/my.probe/Log/\nname 0 my.probe\nmodule 0 " + folder_ +
                           "my.probe.bin\n");
}

TEST_F(ProgramFolders, LocalDataPathOfFirstCfg) {
  // With or without a closing "/", the value must give the same folders, never a doubled
  // separator.
  for (const char* value : {"D:/Data", "D:/Data/"}) {
    // The lines end in CR LF, and the CR must not get into the path.
    kxtest::writeFile(folder_ + "first.cfg",
                      std::string("[constraints]\r\nlocal_data_path=") + value + "\r\n");
    // Here Cfg and Log follow the given path directly, with no program name between.
    EXPECT_EQ(folders(), "config 0 D:/Data/Cfg/\nlog 0 D:/Data/Log/\nname 0 my.probe\nmodule 0 " +
                             folder_ + "my.probe.bin\n")
        << value;
  }
}

}  // namespace
