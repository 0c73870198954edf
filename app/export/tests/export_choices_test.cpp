// Tests of the export dialog's page-range parser, format rows and file-name suffix handling, as tables.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "export/export_choices.h"

namespace {

// Runs tables of inputs through the free functions behind the dialog, so a failing row points at a
// parsing or naming rule and not at a widget. The range test checks validity and the resulting
// page list on the same text. The naming test feeds the result of nameWithSuffix into
// splitChosenFile, so the two must agree on when a suffix is already there.
TEST(ExportChoices, PageRangesOfEightPages) {
  // Out of order, so the {1, 6} expected of the invalid rows shows that the fallback is sorted
  // too.
  const QList<uint32_t> chosen{6, 1};
  struct Case {
    const char* text;
    bool valid;
    QList<uint32_t> pages;
  };
  // Typed pages count from 1, results from 0, sorted and without duplicates: "3-6,1,3" gives 2 to
  // 5, then 0, and the second 3 adds nothing. One bad part makes the whole text invalid.
  const Case cases[] = {
      {"3-6,1,3", true, {0, 2, 3, 4, 5}},
      {"8", true, {7}},
      {"1-8", true, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"5-5,2", true, {1, 4}},
      {"3-", false, {1, 6}},
      {"-3", false, {1, 6}},
      {"1,,2", false, {1, 6}},
      {"2-1", false, {1, 6}},
      {"0", false, {1, 6}},
      {"9", false, {1, 6}},
      {"1-2-3", false, {1, 6}},
      {"1,", false, {1, 6}},
      {"99999999999", false, {1, 6}},
      {"", false, {1, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isValidPageRange(QString::fromLatin1(c.text), 8), c.valid);
    EXPECT_EQ(nominatedPages(QString::fromLatin1(c.text), 8, chosen), c.pages);
  }
}

TEST(ExportChoices, StoredFormatOutsideTheTableIsJpg) {
  EXPECT_EQ(exportFormatRow(13), 0);
  EXPECT_EQ(exportFormatRow(-1), 0);
  EXPECT_EQ(exportFormatRow(12), 12);
  EXPECT_STREQ(kExportFormats[9].suffix, ".gif");
  EXPECT_EQ(kExportFormats[10].flags, kExportMultiPage | kExportOcr);
}

TEST(ExportChoices, NameFieldAndChosenFile) {
  struct Case {
    const char* typed;
    const char* suffix;
    const char* field;  // what the file dialog's name field gets
    const char* name;   // the save name after Save
  };
  const Case cases[] = {
      {"scan", ".jpg", "scan.jpg", "scan"},
      {"scan.JPG", ".jpg", "scan.JPG", "scan"},
      {"scan.png", ".jpg", "scan.png.jpg", "scan.png"},
      {"a.b.tif", ".tif", "a.b.tif", "a.b"},
      {"扫描", ".pdf", "扫描.pdf", "扫描"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const QString field = nameWithSuffix(QString::fromUtf8(c.typed), QString::fromLatin1(c.suffix));
    EXPECT_EQ(field, QString::fromUtf8(c.field));
    QString folder, name;
    splitChosenFile("/home/u/Documents/" + field, QString::fromLatin1(c.suffix), &folder, &name);
    EXPECT_EQ(folder, "/home/u/Documents/");
    EXPECT_EQ(name, QString::fromUtf8(c.name));
  }
  // Filled beforehand, so the check proves that a path without a slash clears both outputs.
  QString folder = "x", name = "y";
  splitChosenFile("noslash.jpg", ".jpg", &folder, &name);
  EXPECT_TRUE(folder.isEmpty() && name.isEmpty());
}

}  // namespace
