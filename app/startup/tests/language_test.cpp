// Tests of the language choice, of the catalogues each language installs, and of a switch from the menu seen after a restart.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QToolBar>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

#include "admin/build_number.h"
#include "config/app_config.h"
#include "lang.h"
#include "mainwindow/MainWindow.h"
#include "modal_driver.h"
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

// A program catalogue as its source file holds it: the translation of each
// (context, source text), and every translation it has.
struct Catalogue {
  QHash<QString, QHash<QString, QString>> byContext;
  QSet<QString> translations;
  QString text(const char* context, const char* source) const { return byContext.value(context).value(source); }
};

// A text as it reads on screen: without mnemonic marks and a closing "...".
QString plain(QString text) {
  text.remove(QRegularExpression(QStringLiteral("\\(&.\\)$"))).remove('&');
  if (text.endsWith(QLatin1String("..."))) text.chop(3);
  return text.trimmed();
}

Catalogue readCatalogue(const QString& file) {
  Catalogue catalogue;
  QFile source(file);
  EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << file.toStdString();
  QXmlStreamReader xml(&source);
  QString context, text;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("source")) {
      text = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      const QString translation = xml.readElementText();
      catalogue.byContext[context][text] = translation;
      catalogue.translations.insert(plain(translation));
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return catalogue;
}

// The program as its entry point starts it: the stored language (or the
// argument's), remembered, its catalogues and code page, the window shown.
class StartedProgram {
 public:
  explicit StartedProgram(const QStringList& arguments)
      : language_(chooseLanguage(getConfigString("global", "language", "chinese"), arguments)),
        translators_((setConfigString("global", "language", language_), language_)) {
    lang_initialize(0);
    lang_set_code_page(codePageOf(language_));
    window_ = std::make_unique<MainWindow>(language_);
    window_->show();
  }
  MainWindow& window() { return *window_; }
  void trigger(const char* name) { window_->findChild<QAction*>(name)->trigger(); }
  // Closes the window as the user does, answering its question with Yes.
  void close(const Catalogue& shown) {
    apptest::answerNextMessageBox(shown.text("MainWindow", "tips"), shown.text("MainWindow", "Are you sure to close?"),
                                  QMessageBox::Yes);
    EXPECT_TRUE(window_->close());
    EXPECT_TRUE(apptest::modalsAnswered());
    window_.reset();
  }

 private:
  QString language_;
  Translators translators_;
  std::unique_ptr<MainWindow> window_;
};

struct Shown {
  QString where;
  QString text;
};

// Every text the window shows or can show at once: its title, each visible
// widget's texts and tool tip, every menu and action with its tool tip.
std::vector<Shown> textsOf(MainWindow& window) {
  std::vector<Shown> shown{{"window title", window.windowTitle()}};
  const auto add = [&shown](const QObject* object, const char* what, const QString& text) {
    if (!text.isEmpty()) shown.push_back({QStringLiteral("%1 %2").arg(object->objectName(), what), text});
  };
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (!widget->isVisible()) continue;
    add(widget, "tool tip", widget->toolTip());
    if (auto* label = qobject_cast<QLabel*>(widget)) add(label, "text", label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button, "text", button->text());
    if (auto* line = qobject_cast<QLineEdit*>(widget)) add(line, "placeholder", line->placeholderText());
    if (auto* box = qobject_cast<QGroupBox*>(widget)) add(box, "title", box->title());
    if (auto* combo = qobject_cast<QComboBox*>(widget))
      for (int i = 0; i < combo->count(); ++i) add(combo, "item", combo->itemText(i));
    if (qobject_cast<QDockWidget*>(widget) || qobject_cast<QToolBar*>(widget)) add(widget, "title", widget->windowTitle());
  }
  for (QMenu* menu : window.findChildren<QMenu*>()) add(menu, "title", menu->title());
  for (QAction* action : window.findChildren<QAction*>()) {
    if (action->isSeparator()) continue;
    add(action, "text", action->text());
    add(action, "tool tip", action->toolTip());
  }
  return shown;
}

// The window speaks only the catalogue's language: its actions and menus read
// the catalogue's texts, no text is an object name, and a text that is not
// the catalogue's own is neither the other catalogue's nor in the other
// language's script (Chinese characters; Latin words, as an English text or a
// source text left untranslated would be).
void expectOneLanguage(MainWindow& window, const Catalogue& mine, const Catalogue& other, bool english) {
  const QHash<QString, QString> own = mine.byContext.value("MainWindow");
  for (QAction* action : window.findChildren<QAction*>()) {
    if (!own.contains(action->objectName())) continue;
    EXPECT_EQ(action->text(), own.value(action->objectName())) << action->objectName().toStdString();
  }
  for (QMenu* menu : window.findChildren<QMenu*>()) {
    if (!own.contains(menu->objectName())) continue;
    EXPECT_EQ(menu->title(), own.value(menu->objectName())) << menu->objectName().toStdString();
  }
  QSet<QString> names;
  for (QObject* object : window.findChildren<QObject*>()) names.insert(object->objectName());
  const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
  const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
  int texts = 0;
  for (const Shown& item : textsOf(window)) {
    const QString text = plain(item.text);
    if (text.isEmpty()) continue;
    ++texts;
    SCOPED_TRACE((item.where + ": " + item.text).toStdString());
    EXPECT_FALSE(names.contains(item.text)) << "an object name";
    if (mine.translations.contains(text)) continue;
    EXPECT_FALSE(other.translations.contains(text)) << "the other catalogue's text";
    if (english) {
      EXPECT_FALSE(text.contains(chinese)) << "Chinese in the English window";
    } else {
      EXPECT_FALSE(text.contains(latinWord)) << "English (or a source text) in the Chinese window";
    }
  }
  EXPECT_GT(texts, 100);
}

// The about box: its title and lines in the catalogue's language, the version line first.
void expectAbout(StartedProgram& program, const Catalogue& mine, const Catalogue& other) {
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^4\\.51\\.20100\\.[1-9][0-9]*$")).match(versionText()).hasMatch())
      << versionText().toStdString();
  const QString title = mine.text("MainWindow", "about %1").arg(program.window().windowTitle());
  const QString versionLine = mine.text("MainWindow", "<p>DriverVer: %1</p>").arg(versionText());
  const QString otherVersionLine = other.text("MainWindow", "<p>DriverVer: %1</p>").arg(versionText());
  apptest::onNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), title);
    EXPECT_TRUE(box->text().startsWith(versionLine)) << box->text().toStdString();
    EXPECT_FALSE(box->text().contains(otherVersionLine)) << box->text().toStdString();
    box->button(QMessageBox::Ok)->click();
  });
  program.trigger("act_about");
  EXPECT_TRUE(apptest::modalsAnswered());
}

// Started in English in a fresh folder, Chinese chosen from the menu: the
// running window keeps English; started again, every text is Chinese; English
// chosen back, the next start is all English again.
TEST(Language, ASwitchFromTheMenuShowsEveryTextInTheOtherLanguageAtTheNextStart) {
  const Catalogue english = readCatalogue(QStringLiteral(KX_APP_TRANSLATIONS "/Scanner_zh_EN.ts"));
  const Catalogue chinese = readCatalogue(QStringLiteral(KX_APP_TRANSLATIONS "/Scanner_zh_CN.ts"));
  const struct {
    QStringList arguments;
    const Catalogue& shown;
    const Catalogue& other;
    bool english;
    const char* nextLanguage;  // the action chosen before closing, if any
    const char* stored;        // "config.ini"'s language after it
  } starts[] = {{{"DornellScan2", "-language=english"}, english, chinese, true, "act_simpCN", "chinese"},
                {{"DornellScan2"}, chinese, english, false, "act_English", "english"},
                {{"DornellScan2"}, english, chinese, true, nullptr, "english"}};
  for (const auto& start : starts) {
    SCOPED_TRACE(start.english ? "english" : "chinese");
    StartedProgram program(start.arguments);
    expectOneLanguage(program.window(), start.shown, start.other, start.english);
    expectAbout(program, start.shown, start.other);
    if (start.nextLanguage) {
      apptest::answerNextMessageBox(
          start.shown.text("MainWindow", "tips"),
          start.shown.text("MainWindow",
                           "The language switch is successful and takes effect the next time the software is started!"),
          QMessageBox::Ok);
      program.trigger(start.nextLanguage);
      ASSERT_TRUE(apptest::modalsAnswered());
      EXPECT_EQ(program.window().windowTitle(), start.shown.text("MainWindow", "DornellScan"));
    }
    EXPECT_EQ(getConfigString("global", "language", ""), start.stored);
    program.close(start.shown);
  }
}

}  // namespace
