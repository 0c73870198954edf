// The program's language: chosen from "config.ini" and the command line, and its translation catalogues.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTranslator;

// "english" or "chinese": the stored value, replaced by the text after every
// "-language=" argument (the last one wins); anything but "english" is "chinese".
QString chooseLanguage(const QString& stored, const QStringList& arguments);

// The language library's code page of a language: 936 Chinese, 20127 English.
int codePageOf(const QString& language);

// The embedded catalogues of a language, installed into the application for
// as long as the object lives: Qt's own and the program's Chinese catalogue
// for Chinese, the program's English one for English (the program's source
// texts of actions and menus are identifiers, so English needs its catalogue
// too). A catalogue that does not load is skipped. GUI thread only.
class Translators {
 public:
  explicit Translators(const QString& language);
  ~Translators();
  Translators(const Translators&) = delete;
  Translators& operator=(const Translators&) = delete;

  // The catalogues that loaded and are installed, by file name.
  QStringList installed() const { return m_names; }

 private:
  std::vector<std::unique_ptr<QTranslator>> m_translators;
  QStringList m_names;
};
