// Tests of the language choice and of the catalogues each language installs.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QCoreApplication>

#include "startup/language.h"

namespace {

TEST(Language, TheLastLanguageArgumentWinsAndAnythingButEnglishIsChinese) {
  const struct {
    const char* stored;
    QStringList arguments;
    const char* chosen;
  } rows[] = {
      {"chinese", {"DornellScan2"}, "chinese"},
      {"english", {"DornellScan2"}, "english"},
      {"", {"DornellScan2"}, "chinese"},
      {"klingon", {"DornellScan2"}, "chinese"},
      {"chinese", {"DornellScan2", "-language=english"}, "english"},
      {"english", {"DornellScan2", "-language=xx"}, "chinese"},
      {"english", {"DornellScan2", "-language="}, "chinese"},
      {"chinese", {"DornellScan2", "-language=english", "-language=chinese"}, "chinese"},
      {"chinese", {"DornellScan2", "-language=chinese", "-language=english"}, "english"},
      {"chinese", {"DornellScan2", "language=english", "--language=english"}, "chinese"},
      {"chinese", {"DornellScan2", "-language=English"}, "chinese"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arguments.join(' ').toStdString());
    EXPECT_EQ(chooseLanguage(row.stored, row.arguments), row.chosen);
  }
  EXPECT_EQ(codePageOf("english"), 20127);
  EXPECT_EQ(codePageOf("chinese"), 936);
}

TEST(Language, EachLanguageInstallsItsCataloguesForItsLifetime) {
  {
    const Translators english("english");
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "act_open"), "Open...");
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "DornellScan"), "Dornell Scribant EX V1.0");
    EXPECT_EQ(QCoreApplication::translate("QObject", "default_setting"), "Default setting");
  }
  EXPECT_EQ(QCoreApplication::translate("MainWindow", "act_open"), "act_open");
  {
    const Translators chinese("chinese");
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "act_open"), QStringLiteral("打开..."));
    EXPECT_EQ(QCoreApplication::translate("QObject", "default_setting"), QStringLiteral("默认设置"));
    // Qt's own catalogue, through the catalogue it names.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
  }
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

}  // namespace
