// Tests of the "config.ini" functions and the text conversions.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

#include "config/app_config.h"

namespace {

// Checks the functions against a real file below XDG_CONFIG_HOME, whose only link between a setter
// and the next getter is the disk. The fixture deletes the configuration folder before each of its
// tests, so each starts with no file and stored values cannot leak between them. The conversions
// touch no file and do without the fixture.
QString home(const char* variable) { return QString::fromLocal8Bit(std::getenv(variable)); }

// The test program's own configuration folder, as the base library names it.
QString configFolder() { return home("XDG_CONFIG_HOME") + "/app_config_test/Cfg/"; }

class Config : public ::testing::Test {
 protected:
  // Cleaning before the test also clears what an aborted run left behind.
  void SetUp() override { QDir(configFolder()).removeRecursively(); }
};

TEST_F(Config, ReadingGivesTheDefaultAndCreatesNothing) {
  EXPECT_EQ(getConfigString("global", "language", "chinese"), "chinese");
  EXPECT_EQ(getConfigInt("saveParam", "jpegQuality", 80), 80);
  EXPECT_TRUE(getConfigBool("save", "autoSave", true));
  // Checks the folder and not just the file, since only the setters may create it.
  EXPECT_FALSE(QFileInfo::exists(configFolder()));
}

TEST_F(Config, ValuesRoundTripThroughTheFile) {
  setConfigString("aquire", "currentKeyName", QStringLiteral("扫描方案一"));
  // A negative quality comes back as stored: this layer applies no range, and limits are up to the
  // callers.
  setConfigInt("saveParam", "jpegQuality", -7);
  setConfigBool("save", "autoSave", true);
  ASSERT_TRUE(QFileInfo::exists(configFolder() + "config.ini"));
  // Each default passed here differs from the stored value, so a failed read cannot look like a
  // success.
  EXPECT_EQ(getConfigString("aquire", "currentKeyName", ""), QStringLiteral("扫描方案一"));
  EXPECT_EQ(getConfigInt("saveParam", "jpegQuality", 80), -7);
  EXPECT_TRUE(getConfigBool("save", "autoSave", false));
  setConfigBool("save", "autoSave", false);
  EXPECT_FALSE(getConfigBool("save", "autoSave", true));
}

TEST_F(Config, AnyNonZeroNumberReadsAsTrue) {
  setConfigInt("save", "autoSave", 2);
  EXPECT_TRUE(getConfigBool("save", "autoSave", false));
}

TEST_F(Config, LongValuesAreCutTo511BytesWithoutBreakingACharacter) {
  setConfigString("global", "long", QString(600, 'x'));
  // An ASCII character needs one byte, so the cut leaves nothing incomplete and all 511 bytes
  // stay.
  EXPECT_EQ(getConfigString("global", "long", "").size(), 511);
  // 170 three-byte characters fill 510 bytes; the 171st would end at byte 513.
  const QString chinese(200, QChar(0x6587));
  // 200 characters take 600 bytes. The cut leaves 170 whole ones and a lone first byte, which is
  // dropped.
  setConfigString("global", "long", chinese);
  EXPECT_EQ(getConfigString("global", "long", ""), chinese.left(170));
}

TEST(TextConversions, PathsAreStandardisedAndTextsPassUnchanged) {
  const struct {
    const char* in;
    const char* out;
  } rows[] = {
      {"a//b\\\\c", "a/b/c"},
      {"C:\\scan\\Cache\\", "C:/scan/Cache/"},
      {"/home/u//Documents/DornellScan2/Cache/", "/home/u/Documents/DornellScan2/Cache/"},
      {"", ""},
  };
  for (const auto& row : rows) {
    // Names the failing input in the report, since all rows share one expectation.
    SCOPED_TRACE(row.in);
    EXPECT_EQ(standardiseFileName(QString::fromUtf8(row.in)), QString::fromUtf8(row.out));
  }
  EXPECT_EQ(toLocalStdString(QStringLiteral("文件")), "文件");
  EXPECT_EQ(localToUtf8("文件"), "文件");
}

TEST_F(Config, TheCacheFolderDefaultsToTheDocumentsFolder) {
  // The program's name, here app_config_test, is part of the default path.
  EXPECT_EQ(getCachePath(), home("HOME") + "/Documents/app_config_test/Cache/");
  // A stored path replaces the default as a whole, with its space and closing slash kept.
  setConfigString("save", "cachePath", "/data/my scans/");
  EXPECT_EQ(getCachePath(), "/data/my scans/");
}

}  // namespace
