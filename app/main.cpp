// The entry point of DornellScan2: language, catalogues, code page, then the main window.
#include <QApplication>
#include <QScreen>

#include "config/app_config.h"
#include "lang.h"
#include "mainwindow/MainWindow.h"
#include "resources/app_resources.h"
#include "startup/language.h"

// Prepares the application in a fixed order and runs its event loop. The language is chosen and
// stored, and its translators and code page are set, before the window is built, because the
// constructor already calls tr(). The translators live until the loop has ended.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  initAppResources();
  lang_initialize(0);

  const QString language = chooseLanguage(getConfigString("global", "language", "chinese"),
                                          QCoreApplication::arguments());
  setConfigString("global", "language", language);
  const Translators translators(language);
  lang_set_code_page(codePageOf(language));

  MainWindow window(language);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  window.move((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
  window.show();
  return application.exec();
}
