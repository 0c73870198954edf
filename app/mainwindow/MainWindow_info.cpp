// The main window's information commands: language, about box and help manual.
#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "admin/build_number.h"
#include "admin/edition_settings.h"
#include "config/app_config.h"
#include "edition.h"
#include "lang.h"
#include "mainwindow/MainWindow.h"

namespace {

// An edition text in the language's variant: the edition's texts are
// Chinese; the language library holds their English forms.
QString editionText(const char* text, bool english) {
  if (!english) return QString::fromUtf8(text);
  int notFound = 0;
  const char* translated = from_default_language(text, &notFound);
  // A text the language library doesn't know, or answers with null, is shown in its original form
  // rather than left blank.
  return QString::fromUtf8(notFound || !translated ? text : translated);
}

}  // namespace

void MainWindow::on_act_simpCN_triggered() { chooseLanguage(QStringLiteral("chinese")); }

void MainWindow::on_act_English_triggered() { chooseLanguage(QStringLiteral("english")); }

void MainWindow::chooseLanguage(const QString& language) {
  // Both marks are set before the test for an unchanged language, because clicking a checkable
  // action toggles it: choosing the active language again would otherwise remove its mark. The
  // names must match the actions' object names, as findChild finds nothing otherwise.
  findChild<QAction*>(QStringLiteral("act_simpCN"))->setChecked(language == QLatin1String("chinese"));
  findChild<QAction*>(QStringLiteral("act_English"))->setChecked(language == QLatin1String("english"));
  if (m_language == language) return;
  // The help command reads this member and the about box reads the setting, so both follow the new
  // language at once, ahead of the restart the message speaks of.
  m_language = language;
  setConfigString("global", "language", language);
  QMessageBox::information(
      this, tr("tips"),
      tr("The language switch is successful and takes effect the next time the software is started!"));
}

void MainWindow::on_act_about_triggered() {
  const bool english = getConfigString("global", "language", QStringLiteral("chinese")) ==
                       QLatin1String("english");
  const kx::edition::web_link web =
      kx::edition::maker_web(english ? kx::edition::code_page_english : kx::edition::code_page_chinese);
  // Each piece gets its value before the pieces are joined, so a percent sign in one value can't
  // be taken for a place marker of another. In the website line a single arg() fills both %1
  // markers, the link target and its visible text.
  const QString text =
      tr("<p>DriverVer: %1</p>").arg(versionText()) +
      tr("<p>Vendor: %1</p>").arg(editionText(kx::edition::maker_name, english)) +
      tr("<p>Company address: %1</p>").arg(editionText(kx::edition::maker_address, english)) +
      tr("<p>Company telephone: %1</p>").arg(QString::fromUtf8(kx::edition::maker_telephone)) +
      tr("<p>Company website: <a href=\"%1\">%1</a></p>").arg(QString::fromUtf8(web.url)) +
      tr("<p>%1</p>").arg(editionText(kx::edition::rights_notice, english));
  QMessageBox::about(this, tr("about %1").arg(windowTitle()), text);
}

void MainWindow::on_act_help_triggered() {
  // The file name is appended directly, so programFolder() has to end with a separator. Any
  // language other than "english" gets the second manual.
  const QString manual = programFolder() + (m_language == QLatin1String("english")
                                                ? QStringLiteral("DornellScan_App_Help_manual_EN.pdf")
                                                : QStringLiteral("DornellScan_App_Help_manual.pdf"));
  if (!QFileInfo::exists(manual)) {
    QMessageBox::warning(this, tr("Error"), tr("Document missing! It would be deleted or renamed."));
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
}
