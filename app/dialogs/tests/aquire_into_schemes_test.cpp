// Tests of the acquire-into schemes' storage: defaults, the stored keys, the name rules and what rename and delete change in "config.ini".
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QMap>

#include <cstdlib>

#include "config/app_config.h"
#include "config_file.h"
#include "dialogs/aquire_into_schemes.h"

namespace {

using dialogtest::configBytes;

// "config.ini" cut into its sections, each with its lines as they stand.
QMap<QString, QByteArray> sections() {
  QMap<QString, QByteArray> result;
  QString current;
  for (const QByteArray& line : configBytes().split('\n')) {
    if (line.startsWith('[') && line.trimmed().endsWith(']'))
      current = QString::fromUtf8(line.trimmed().mid(1, line.trimmed().size() - 2));
    // A file ending in a line break yields an empty last piece, so its last section gains one more
    // '\n'. A section compared before and after a change must therefore be last both times or
    // neither time.
    result[current] += line + '\n';
  }
  return result;
}

class Schemes : public ::testing::Test {
 protected:
  // Prepares two named schemes, a stored default scheme and two sections that belong to other
  // parts of the program. Invoices is the current scheme, so renaming or deleting it must also
  // update "currentKeyName".
  void SetUp() override {
    dialogtest::removeConfig();
    setConfigString("login", "password", "secret-hash");
    setConfigInt("saveParam", "jpegQuality", 65);
    AquireIntoScheme a;
    a.namePrefix = "Invoice";
    // A format from 6 to 11, so that the multi-page flag set next is honoured when the scheme is
    // read back.
    a.format = 7;
    a.multiFile = true;
    saveAquireIntoScheme("Invoices", a);
    AquireIntoScheme b;
    b.namePrefix = "Letter";
    saveAquireIntoScheme("Letters", b);
    AquireIntoScheme d;
    // Differs from the built-in 1, which lets a test tell a kept default scheme from one that was
    // removed or reset.
    d.startIndex = 40;
    saveAquireIntoScheme("Default scheme", d);
    storeAquireIntoSchemeNames({"Invoices", "Letters"});
    setConfigString("aquire", "currentKeyName", "Invoices");
  }
};

TEST_F(Schemes, FirstUseGivesTheBuiltInDefaults) {
  // Drops what SetUp stored, since this test needs an absent file.
  dialogtest::removeConfig();
  const AquireIntoScheme s = loadAquireIntoScheme("Default scheme");
  EXPECT_EQ(s.aquireIntoPath,
            QString::fromLocal8Bit(std::getenv("HOME")) + "/Documents/DornellScan2/AquireInto/");
  EXPECT_EQ(s.namePrefix, "RyScan");
  EXPECT_EQ(s.startIndex, 1);
  EXPECT_EQ(s.digit, 2);
  EXPECT_EQ(s.evenOdd, 0);
  EXPECT_EQ(s.format, 0);
  EXPECT_FALSE(s.subFolderByTime || s.subFolderByBlank || s.subFolderByColor || s.multiFile ||
               s.multiCustom);
  EXPECT_TRUE(s.multiAll);
  EXPECT_EQ(s.multiPages, 1);
  EXPECT_TRUE(aquireIntoSchemeNames().isEmpty());
  EXPECT_TRUE(configBytes().isEmpty()) << "reading created the file";
}

TEST_F(Schemes, ASchemeIsItsThirteenKeysInOrder) {
  const QByteArray stored = sections().value("Invoices");
  const char* keys[] = {"aquireIntoPath", "namePrefix", "subFolderByTime", "subFolderByBlank",
                        "subFolderByColor", "startIndex", "digit", "evenOdd", "format",
                        "multiFile", "multiAll", "multiPages", "multiCustom"};
  // A section's text begins with its header line, so the line break ahead of the first key lies
  // beyond 0. A missing key gives -1 and fails the same comparison.
  int at = 0;
  for (const char* key : keys) {
    const int found = stored.indexOf(QByteArray("\n") + key + "=");
    EXPECT_GT(found, at) << key << " in\n" << stored.constData();
    at = found;
  }
  // No stored value here contains "=", so the count equals the number of keys and reveals an extra
  // one.
  EXPECT_EQ(stored.count('='), 13);
}

TEST_F(Schemes, StoredFormatsAndMultiPageBoxesAreReadByTheFormatRules) {
  // The multi-page flag is judged by the format as read, not as stored: 12 and -3 both read as 0,
  // which turns a stored true into false. Format 11 with a stored false shows that the rule
  // permits the flag but does not set it.
  const struct {
    int format;
    bool multiFile;
    int readFormat;
    bool readMultiFile;
  } rows[] = {{0, true, 0, false},  {5, true, 5, false},  {6, true, 6, true},  {9, true, 9, true},
              {10, true, 10, true}, {11, false, 11, false}, {12, true, 0, false}, {-3, true, 0, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.format);
    // Each row overwrites the same section, so both keys are written each time.
    setConfigInt("S", "format", row.format);
    setConfigBool("S", "multiFile", row.multiFile);
    const AquireIntoScheme s = loadAquireIntoScheme("S");
    EXPECT_EQ(s.format, row.readFormat);
    EXPECT_EQ(s.multiFile, row.readMultiFile);
  }
}

TEST_F(Schemes, TheRecordOfARunIsTheSchemePlusTheStoredSaveParameters) {
  // Digits are given as list indexes and expected one higher in the record: index 0 means one
  // digit, index 4 means five.
  const struct {
    int format, digit;
    const char* suffix;
    bool ocr;
  } rows[] = {{0, 0, "jpg", false}, {1, 4, "bmp", false}, {6, 2, "tif", false},
              {9, 1, "gif", false}, {10, 2, "pdf", true}, {11, 3, "ofd", true}};
  setConfigInt("saveParam", "tiffCompClr", 2);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.format);
    // The scheme is loaded afresh and changed only in memory, so a row cannot influence the next
    // one.
    AquireIntoScheme s = loadAquireIntoScheme("Invoices");
    s.format = row.format;
    s.digit = row.digit;
    s.multiCustom = true;
    s.multiPages = 4;
    const AquireIntoParam p = makeAquireIntoParam(s);
    EXPECT_EQ(p.suffix, row.suffix);
    EXPECT_EQ(p.ocr, row.ocr);
    EXPECT_EQ(p.digit, row.digit + 1);
    EXPECT_EQ(p.namePrefix, "Invoice");
    EXPECT_EQ(p.jpegQuality, 65);
    // Neither this key nor "tiffQuality" is stored by the test, so 1 and 80 are the defaults; the
    // JPEG quality 65 comes from SetUp.
    EXPECT_EQ(p.tiffCompBW, 1);
    EXPECT_EQ(p.tiffCompClr, 2);
    EXPECT_EQ(p.tiffQuality, 80);
    EXPECT_EQ(p.multiCustom, 1);
    EXPECT_EQ(p.multiPages, 4);
  }
  // Indexes on either side of the table, 12 and -1, fall back to the first format's extension.
  EXPECT_EQ(aquireIntoSuffix(12), "jpg");
  EXPECT_EQ(aquireIntoSuffix(-1), "jpg");
}

TEST(SchemeNames, TheProgramsOwnSectionsAndTheSeparatorsOfTheFileAreRefused) {
  // Besides differences in case, the rows cover both languages' text of the default scheme.
  // "logins" is accepted because whole names are compared, not beginnings.
  const struct {
    const char* name;
    bool refused;
  } rows[] = {{"Invoices", false},     {"发票 2026", false},      {"a b", false},
              {"login", true},         {"LOGIN", true},           {"saveparam", true},
              {"Aquire", true},        {"twain", true},           {"info", true},
              {"insertScan", true},    {"autoCrop", true},        {"global", true},
              {"Default scheme", true}, {"默认配置方案", true},     {"a[b", true},
              {"a]b", true},           {"a,b", true},             {"a=b", true},
              {"a\nb", true},          {"a\rb", true},            {"logins", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(!aquireIntoSchemeNameProblem(QString::fromUtf8(row.name)).isEmpty(), row.refused);
  }
  // The limit counts bytes, and each "x" takes one, so 253 characters are the longest such name.
  EXPECT_TRUE(aquireIntoSchemeNameProblem(QString(253, 'x')).isEmpty());
  EXPECT_FALSE(aquireIntoSchemeNameProblem(QString(254, 'x')).isEmpty());
  // 84 Chinese characters are 252 bytes, 85 are 255.
  EXPECT_TRUE(aquireIntoSchemeNameProblem(QString(84, QChar(0x53D1))).isEmpty());
  EXPECT_FALSE(aquireIntoSchemeNameProblem(QString(85, QChar(0x53D1))).isEmpty());
}

TEST_F(Schemes, RenamingChangesOnlyTheSchemesSectionNameAndItsListEntry) {
  // Taken before the rename, so that sections can be compared as raw text, including the order of
  // their keys.
  const auto before = sections();
  renameAquireIntoScheme("Invoices", "Bills");
  const auto after = sections();
  EXPECT_FALSE(after.contains("Invoices"));
  QByteArray renamed = before.value("Invoices");
  // The expected section is the old one with only its header exchanged, so a lost, added or
  // reordered key would show up.
  renamed.replace("[Invoices]", "[Bills]");
  EXPECT_EQ(after.value("Bills"), renamed);
  for (const char* kept : {"login", "saveParam", "Letters", "Default scheme"})
    EXPECT_EQ(after.value(kept), before.value(kept)) << kept;
  // The new name takes the old one's place in the list instead of moving to the end.
  EXPECT_EQ(aquireIntoSchemeNames(), QStringList({"Bills", "Letters"}));
  EXPECT_EQ(getConfigString("aquire", "currentKeyName", ""), "Bills");

  // Letters is not the current scheme, so renaming it must leave "currentKeyName" at Bills.
  renameAquireIntoScheme("Letters", "Notes");
  EXPECT_EQ(getConfigString("aquire", "currentKeyName", ""), "Bills");
}

TEST_F(Schemes, DeletingRemovesOnlyTheSchemesSection) {
  const auto before = sections();
  removeAquireIntoScheme("Invoices", "Default scheme");
  const auto after = sections();
  EXPECT_FALSE(after.contains("Invoices"));
  // The "aquire" section is not among these, because its name list and current scheme are meant to
  // change.
  for (const char* kept : {"login", "saveParam", "Letters", "Default scheme"})
    EXPECT_EQ(after.value(kept), before.value(kept)) << kept;
  EXPECT_EQ(aquireIntoSchemeNames(), QStringList({"Letters"}));
  EXPECT_EQ(getConfigString("aquire", "currentKeyName", ""), "Default scheme");
  // 40 is the value from SetUp; a default scheme that had been removed would read 1.
  EXPECT_EQ(loadAquireIntoScheme("Default scheme").startIndex, 40);
}

TEST_F(Schemes, DeletingAllKeepsTheDefaultSchemeAndEveryOtherSection) {
  const auto before = sections();
  // The name passed in is only recorded as the current scheme. The stored section "Default scheme"
  // stays as it was, although its name differs from this text.
  removeAllAquireIntoSchemes("默认配置方案");
  const auto after = sections();
  EXPECT_FALSE(after.contains("Invoices"));
  EXPECT_FALSE(after.contains("Letters"));
  for (const char* kept : {"login", "saveParam", "Default scheme"})
    EXPECT_EQ(after.value(kept), before.value(kept)) << kept;
  EXPECT_TRUE(aquireIntoSchemeNames().isEmpty());
  EXPECT_EQ(getConfigString("aquire", "currentKeyName", ""), QStringLiteral("默认配置方案"));
}

TEST_F(Schemes, ASchemeStoredUnderAProgramSectionLoadsButDeletingItLeavesThatSection) {
  // Storing the list does not check names, so a program section can stand in it like a scheme
  // saved under that name.
  storeAquireIntoSchemeNames({"Invoices", "login", "Letters"});
  // The section has none of the scheme's keys, so each value comes from its default.
  EXPECT_EQ(loadAquireIntoScheme("login").namePrefix, "RyScan");
  const QByteArray login = sections().value("login");

  // Only the list entry goes; the section belongs to the program and must come through byte for
  // byte.
  removeAquireIntoScheme("login", "Default scheme");
  EXPECT_EQ(sections().value("login"), login);
  EXPECT_EQ(aquireIntoSchemeNames(), QStringList({"Invoices", "Letters"}));

  storeAquireIntoSchemeNames({"saveParam"});
  const QByteArray saveParam = sections().value("saveParam");
  // A copy instead of a move: "saveParam" stays and the list now names Scans, which holds the
  // defaults because the source had no scheme keys.
  renameAquireIntoScheme("saveParam", "Scans");
  EXPECT_EQ(sections().value("saveParam"), saveParam);
  EXPECT_EQ(aquireIntoSchemeNames(), QStringList({"Scans"}));
  EXPECT_EQ(loadAquireIntoScheme("Scans").namePrefix, "RyScan");

  storeAquireIntoSchemeNames({"login", "Letters"});
  // Removing everything skips the program's section but still deletes the ordinary scheme listed
  // beside it.
  removeAllAquireIntoSchemes("Default scheme");
  EXPECT_EQ(sections().value("login"), login);
  EXPECT_FALSE(sections().contains("Letters"));
}

TEST_F(Schemes, NamesAreAddedOnceInTheOrderOfCreation) {
  // Already in the list, so this call must neither add a second entry nor move the first.
  addAquireIntoSchemeName("Letters");
  addAquireIntoSchemeName("Receipts");
  EXPECT_EQ(aquireIntoSchemeNames(), QStringList({"Invoices", "Letters", "Receipts"}));
  // The names are stored joined by commas, which is why a scheme name may not contain one.
  EXPECT_TRUE(configBytes().contains("cfgNameList=Invoices,Letters,Receipts"));
  // An emptied list must read as no names; were it read as one empty name, the next addition would
  // give two entries.
  storeAquireIntoSchemeNames({});
  addAquireIntoSchemeName("Only");
  EXPECT_EQ(aquireIntoSchemeNames(), QStringList({"Only"}));
}

}  // namespace
