// Choosing the language and installing its embedded catalogues.
#include "startup/language.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

const QString kLanguageArgument = QStringLiteral("-language=");
const QString kCatalogueFolder = QStringLiteral(":/translation");

}  // namespace

QString chooseLanguage(const QString& stored, const QStringList& arguments) {
  QString language = stored;
  for (const QString& argument : arguments)
    if (argument.startsWith(kLanguageArgument)) language = argument.mid(kLanguageArgument.size());
  // The comparison is exact, so "English" or an empty "-language=" ends as "chinese".
  return language == QLatin1String("english") ? QStringLiteral("english") : QStringLiteral("chinese");
}

int codePageOf(const QString& language) {
  return language == QLatin1String("english") ? 20127 : 936;
}

Translators::Translators(const QString& language) {
  // Qt searches the translators installed last first, so the program's own catalogue, listed
  // second, wins over Qt's for a text found in both.
  const QStringList catalogues = language == QLatin1String("english")
                                     ? QStringList{"Scanner_zh_EN"}
                                     : QStringList{"qt_zh_CN", "Scanner_zh_CN"};
  for (const QString& name : catalogues) {
    auto translator = std::make_unique<QTranslator>();
    // Loaded by name from its folder, so that Qt's catalogue finds the
    // catalogues it names (qtbase_zh_CN) beside it.
    if (!translator->load(name, kCatalogueFolder)) continue;
    // The application keeps only the pointer. Moving the unique_ptr into the vector leaves the
    // translator at the same address, so the pointer stays good.
    QCoreApplication::installTranslator(translator.get());
    m_translators.push_back(std::move(translator));
    m_names << name + ".qm";
  }
}

Translators::~Translators() {
  // Runs before the vector is destroyed, so the application lets go of each translator while it
  // still exists.
  for (const auto& translator : m_translators) QCoreApplication::removeTranslator(translator.get());
}
