// The INI store's byte rules, its results, and rewrites that never tear the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "KxBase.h"
#include "svc_test_util.h"

namespace {

// GoogleTest builds a new fixture for each test, and SetUp empties the folder, so config.ini does
// not exist until the test or the store creates it. MissingFileAndBadArguments relies on that.
class IniStore : public ::testing::Test {
 protected:
  void SetUp() override { file_ = kxtest::freshFolder("ini") + "/config.ini"; }

  // "<default>" goes in as the fallback, so a key that is absent can be told from one with an
  // empty value, which comes back as "".
  std::string get(const char* section, const char* key, int* rc = nullptr) {
    char buf[4096];
    const int result =
        KxBase_GetProfileString(file_.c_str(), section, key, "<default>", buf, sizeof buf);
    if (rc) *rc = result;
    return buf;
  }

  std::string file_;
};

// An expected "<default>" means that the look-up must not find the key.
struct LookUp {
  const char* content;
  const char* section;
  const char* key;
  const char* expected;
};

TEST_F(IniStore, LookUpsCompareBytesAndTakeTheFirstMatch) {
  const LookUp cases[] = {
      {"[s]\r\nkey = v\r\n", "s", "key", "<default>"},  // blanks around "=" belong to the names
      {"[s]\r\nkey = v\r\n", "s", "key ", " v"},
      {"[S]\r\nk=1\r\n", "s", "k", "<default>"},             // case counts
      {"[s] \r\nk=1\r\n", "s", "k", "<default>"},            // trailing blank in the header
      {"[s]\nk=1\n[s]\nk=2\nj=3\n", "s", "k", "1"},          // the first of equal sections
      {"[s]\nk=1\n[s]\nk=2\nj=3\n", "s", "j", "<default>"},  // ...and only that one
      {"[s]\nk=1\nk=2\n", "s", "k", "1"},
      {"[s]\nk=a=b\n", "s", "k", "a=b"},
      {"[s]\n#k=1\n", "s", "#k", "1"},  // "#" is no comment
      {"[s]\n;k=1\n", "s", ";k", "<default>"},
      {"\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "<default>"},  // a BOM hides the first header
      {"k=0\n[s]\nk=1\n", "s", "k", "1"},
      {"[s]\nflag\n", "s", "flag", ""},
      {"[s]\r\nk=\r\n", "s", "k", ""},
  };
  for (const LookUp& c : cases) {
    kxtest::writeFile(file_, c.content);
    int rc = -1;
    EXPECT_EQ(get(c.section, c.key, &rc), c.expected) << c.content;
    // A key that is not found still answers 0. Only the returned text shows the miss, unlike a
    // missing file, which answers 9.
    EXPECT_EQ(rc, 0);
  }
}

// A plain function pointer takes only lambdas without captures, so the path is handed in as an
// argument.
struct Change {
  const char* before;
  int (*apply)(const char* file);
  const char* after;
};

// A rewrite drops comments, blank lines and keys ahead of the first header, ends lines with CRLF
// and gives a bare name its "=", so "#c" becomes "#c=". A new key goes to the end of the first
// matching section, and a new section to the end of the file. The BOM case loses k=1 because its
// header is not recognised, which leaves the key outside any section. Removing and renaming touch
// the first match only, and removing an absent section still answers 0.
TEST_F(IniStore, ChangesRewriteTheWholeFileNormalised) {
  const Change cases[] = {
      {"; note\r\n\r\nloose=1\r\n[s]\nk=1\n#c\n",
       [](const char* f) { return KxBase_SetProfileString(f, "s", "k", "2"); },
       "[s]\r\nk=2\r\n#c=\r\n"},
      {"[s]\nk=1\n[s]\nk=2\n",
       [](const char* f) { return KxBase_SetProfileString(f, "s", "j", "9"); },
       "[s]\r\nk=1\r\nj=9\r\n[s]\r\nk=2\r\n"},
      {"[s]\nk=1\n", [](const char* f) { return KxBase_SetProfileInt(f, "t", "n", -42); },
       "[s]\r\nk=1\r\n[t]\r\nn=-42\r\n"},
      {"\xEF\xBB\xBF[s]\nk=1\n[t]\nm=2\n",
       [](const char* f) { return KxBase_SetProfileString(f, "t", "m", "3"); }, "[t]\r\nm=3\r\n"},
      {"[s]\nk=1\nk=2\n[s]\nk=3\n",
       [](const char* f) { return KxBase_RemoveProfileConfig(f, "s", "k"); },
       "[s]\r\nk=2\r\n[s]\r\nk=3\r\n"},
      {"[s]\nk=1\n[t]\nm=2\n[s]\nk=3\n",
       [](const char* f) { return KxBase_RemoveProfileSection(f, "s"); },
       "[t]\r\nm=2\r\n[s]\r\nk=3\r\n"},
      {"[s]\nk=1\n[t]\n", [](const char* f) { return KxBase_RenameProfileSection(f, "s", "t"); },
       "[t]\r\nk=1\r\n[t]\r\n"},
      {"[s]\nk=1\n", [](const char* f) { return KxBase_RemoveProfileSection(f, "none"); },
       "[s]\r\nk=1\r\n"},
      {"[s]\n", [](const char* f) { return KxBase_SetProfileString(f, "s", "k", "a\nb"); },
       "[s]\r\nk=a\nb\r\n"},  // written unchanged
  };
  for (const Change& c : cases) {
    kxtest::writeFile(file_, c.before);
    EXPECT_EQ(c.apply(file_.c_str()), 0) << c.before;
    EXPECT_EQ(kxtest::readFile(file_), c.after) << c.before;
  }
  // This reads what the last case left in the file, so the case with the line break must stay at
  // the end of the table.
  EXPECT_EQ(get("s", "k"), "a");  // the line break splits the value
  EXPECT_EQ(get("s", "b"), "");
}

// The first piece of 2047 characters holds "k=" and 2045 characters of the value. The other 955
// form a line of their own without "=", which reading ignores but the next rewrite stores as a key
// with an empty value.
TEST_F(IniStore, LongLinesArriveIn2047CharacterPieces) {
  const std::string value(3000, 'v');
  kxtest::writeFile(file_, "[s]\r\nk=" + value + "\r\n");
  EXPECT_EQ(get("s", "k"), value.substr(0, 2045));
  ASSERT_EQ(KxBase_SetProfileString(file_.c_str(), "s", "j", "1"), 0);
  EXPECT_EQ(kxtest::readFile(file_),
            "[s]\r\nk=" + value.substr(0, 2045) + "\r\n" + value.substr(2045) + "=\r\nj=1\r\n");
}

// Text that is no number gives 0, not the default of 5, which is kept for the missing key. A value
// beyond the int range stops at 2147483647.
TEST_F(IniStore, IntegersReadLikeAtoi) {
  kxtest::writeFile(file_, "[s]\na=12abc\nb=abc\nc= -7\nd=+3\ne=99999999999\n");
  struct {
    const char* key;
    int value;
  } cases[] = {{"a", 12}, {"b", 0}, {"c", -7}, {"d", 3}, {"e", 2147483647}, {"missing", 5}};
  for (const auto& c : cases) {
    // No case expects -1, so an output that was never set fails the comparison.
    int value = -1;
    EXPECT_EQ(KxBase_GetProfileInt(file_.c_str(), "s", c.key, 5, &value), 0) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
}

TEST_F(IniStore, MissingFileAndBadArguments) {
  int value = 0;
  // The result 9 reports the missing file, yet the default is still delivered.
  EXPECT_EQ(KxBase_GetProfileInt(file_.c_str(), "s", "k", 7, &value), 9);
  EXPECT_EQ(value, 7);
  int rc = -1;
  EXPECT_EQ(get("s", "k", &rc), "<default>");
  EXPECT_EQ(rc, 9);
  EXPECT_EQ(KxBase_SearchProfileConfig(file_.c_str(), "s", "k"), 1);
  // Removing from a missing file succeeds and leaves an empty file behind, which the next checks
  // confirm and the later write fills.
  EXPECT_EQ(KxBase_RemoveProfileConfig(file_.c_str(), "s", "k"), 0);
  EXPECT_TRUE(kxtest::exists(file_));
  EXPECT_EQ(kxtest::readFile(file_), "");
  ASSERT_EQ(KxBase_SetProfileString(file_.c_str(), "s", "k", "v"), 0);
  EXPECT_EQ(KxBase_SearchProfileConfig(file_.c_str(), "s", "k"), 0);
  EXPECT_EQ(KxBase_SearchProfileConfig(file_.c_str(), "s", "K"), 1);

  char small[4];
  kxtest::writeFile(file_, "[s]\nk=abcdef\n");
  // Four bytes hold three characters and the terminator. The cut is not reported: the result stays
  // 0.
  EXPECT_EQ(KxBase_GetProfileString(file_.c_str(), "s", "k", "", small, sizeof small), 0);
  EXPECT_STREQ(small, "abc");  // cut to the buffer
  EXPECT_EQ(KxBase_GetProfileString(file_.c_str(), "s", "k", nullptr, small, sizeof small), 3);
  EXPECT_EQ(KxBase_GetProfileString(file_.c_str(), "s", "k", "", small, 0), 3);
  EXPECT_EQ(KxBase_SetProfileString(file_.c_str(), "s", nullptr, "v"), 3);
  EXPECT_EQ(KxBase_SetProfileString(file_.c_str(), std::string(254, 's').c_str(), "k", "v"), 3);
}

TEST_F(IniStore, UnwritableFileAnswers4AndLogs) {
  const std::string missing = kxtest::freshFolder("ini-unwritable") + "/no/such/folder/config.ini";
  EXPECT_EQ(KxBase_SetProfileString(missing.c_str(), "s", "k", "v"), 4);
  EXPECT_FALSE(kxtest::exists(missing));
  char logFolder[4096];
  ASSERT_EQ(KxBase_GetLogFilePath(logFolder, sizeof logFolder), 0);
  // The pattern stands outside the quotes so that the shell expands it. It follows the folder
  // directly, so the returned path has to end with a slash.
  const std::string logs = kxtest::run(std::string("cat '") + logFolder + "'*.log");
  // errno 2 is ENOENT: the parent folders do not exist, so the file cannot be created.
  EXPECT_NE(logs.find("[ERR] IniWriteValue: fopen fail " + missing + " errno=2\r\n"),
            std::string::npos)
      << logs;

  // A file that exists but cannot be read whole is never rewritten from an empty model.
  const std::string folderAsFile = kxtest::freshFolder("ini-dir") + "/config.ini";
  // A folder under the file's name exists but cannot be read as a file, even by root, whom
  // permission bits would not stop. The answer must be 4, not the 9 of a missing file.
  ASSERT_EQ(mkdir(folderAsFile.c_str(), 0755), 0);
  int value = 0;
  EXPECT_EQ(KxBase_GetProfileInt(folderAsFile.c_str(), "s", "k", 1, &value), 4);
  EXPECT_EQ(KxBase_SetProfileString(folderAsFile.c_str(), "s", "k", "v"), 4);
}

TEST_F(IniStore, KeepsTheFilesModeAndLinks) {
  kxtest::writeFile(file_, "[s]\nk=1\n");
  // 0640 is neither the 0644 of a common umask nor the 0600 of mkstemp, so a replacement file that
  // did not take over the old mode would show.
  ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
  ASSERT_EQ(KxBase_SetProfileInt(file_.c_str(), "s", "k", 2), 0);
  struct stat st {};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A link keeps leading to the rewritten file.
  const std::string link = file_ + ".link";
  ASSERT_EQ(symlink(file_.c_str(), link.c_str()), 0);
  ASSERT_EQ(KxBase_SetProfileInt(link.c_str(), "s", "k", 3), 0);
  struct stat linkStat {};
  // lstat looks at the link itself. Renaming a new file over the link would turn it into a regular
  // file and leave the target with the old value.
  ASSERT_EQ(lstat(link.c_str(), &linkStat), 0);
  EXPECT_TRUE(S_ISLNK(linkStat.st_mode));
  EXPECT_EQ(kxtest::readFile(file_), "[s]\r\nk=3\r\n");
}

// A writer killed at any moment leaves one of the versions it wrote, never a mix.
TEST_F(IniStore, KilledWriterNeverLeavesATornFile) {
  // About 100 kB, so a rewrite takes many writes; the child toggles the first key.
  const std::string a(1000, 'a'), b(1000, 'b');
  std::string rest;
  for (int i = 1; i < 100; ++i) rest += "k" + std::to_string(i) + "=" + a + "\r\n";
  const std::string versionA = "[s]\r\nk0=" + a + "\r\n" + rest;
  // Both versions have the same length and are already in the form the store writes, so the
  // comparison has to cover all bytes, and untouched content matches as well.
  const std::string versionB = "[s]\r\nk0=" + b + "\r\n" + rest;
  kxtest::writeFile(file_, versionA);
  // The fixed seed repeats the same kill delays on each run with the same library.
  std::mt19937 gen(4);
  for (int round = 0; round < 25; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The loop has no exit, so the child never returns into the test framework; only SIGKILL
      // ends it.
      for (int i = 0;; ++i) {
        KxBase_SetProfileString(file_.c_str(), "s", "k0", (i % 2 ? a : b).c_str());
        if (i == 0) (void)!write(ready[1], "x", 1);
      }
    }
    // With the parent's write end closed, a child that dies early makes the read below return 0
    // instead of blocking forever.
    close(ready[1]);
    char x;
    ASSERT_EQ(read(ready[0], &x, 1), 1);  // the child has rewritten the file at least once
    close(ready[0]);
    usleep(std::uniform_int_distribution<int>(0, 5000)(gen));
    kill(child, SIGKILL);
    // Reaping the child first ensures that nothing writes while the file is read. The file is not
    // reset between rounds, so the next child starts from whatever this one left.
    waitpid(child, nullptr, 0);
    const std::string now = kxtest::readFile(file_);
    ASSERT_TRUE(now == versionA || now == versionB) << "round " << round << ", size " << now.size();
  }
}

// Writers in several processes take turns: every value of every writer stays.
TEST_F(IniStore, WritersInSeveralProcessesLoseNothing) {
  constexpr int processes = 4;
  constexpr int values = 50;
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int failed = 0;
      for (int v = 0; v < values; ++v) {
        const std::string key = "p" + std::to_string(p) + "v" + std::to_string(v);
        // All 200 keys go into one section, so two overlapping rewrites would drop keys. The value
        // names its writer: p2v7 holds 2007.
        failed += KxBase_SetProfileInt(file_.c_str(), "s", key.c_str(), p * 1000 + v) != 0;
      }
      // _exit skips the exit handlers and buffered output inherited from the test process.
      _exit(failed ? 1 : 0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < processes; ++p) {
    for (int v = 0; v < values; ++v) {
      const std::string key = "p" + std::to_string(p) + "v" + std::to_string(v);
      // A lost key comes back as the default -1, which no writer stores.
      int value = -1;
      EXPECT_EQ(KxBase_GetProfileInt(file_.c_str(), "s", key.c_str(), -1, &value), 0);
      EXPECT_EQ(value, p * 1000 + v) << key;
    }
  }
}

// What cannot be a settings file is refused at once and left as it is.
TEST_F(IniStore, OversizedFilesAndFifosAreRefused) {
  kxtest::writeFile(file_, "[s]\r\nk=1\r\n");
  // Growing the file this way writes no data and keeps the valid first lines, so only the size of
  // 64 MiB can be the reason for the refusal.
  ASSERT_EQ(truncate(file_.c_str(), off_t(64) << 20), 0);
  int value = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KxBase_GetProfileInt(file_.c_str(), "s", "k", 7, &value), 4);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(KxBase_SetProfileInt(file_.c_str(), "s", "k", 2), 4);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  struct stat st {};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, off_t(64) << 20);

  ASSERT_EQ(unlink(file_.c_str()), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so a store that did so
  // would hang here.
  ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
  EXPECT_EQ(KxBase_GetProfileInt(file_.c_str(), "s", "k", 7, &value), 4);
  EXPECT_EQ(KxBase_SetProfileInt(file_.c_str(), "s", "k", 2), 4);
  EXPECT_EQ(KxBase_SearchProfileConfig(file_.c_str(), "s", "k"), 1);
}

}  // namespace
