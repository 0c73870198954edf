// The build number from the compiler's build date, and the version text.
#include "admin/build_number.h"

#include <QDate>
#include <QLocale>

#include "KxBase.h"

// Packs a compiler build date into one number and ends the fixed version text with it. The date is
// parsed with English month names whatever the system language, as __DATE__ uses them.
int buildNumber(const char* buildDate) {
  KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "buildDate: %s", buildDate);
  QString text = QString::fromLatin1(buildDate);
  // __DATE__ pads a one-digit day with a space, while "dd" needs two digits: "Sep  6 2023" becomes
  // "Sep 06 2023".
  text.replace(QLatin1String("  "), QLatin1String(" 0"));
  const QDate date = QLocale(QLocale::English).toDate(text, QStringLiteral("MMM dd yyyy"));
  if (!date.isValid()) return 0;
  KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "buildDate: %d %d %d", date.year(), date.month(), date.day());
  const int year = date.year();
  const bool leap = year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
  const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int day = date.day();
  // For 6 September 2023 the eight months before add 243 to 6, and 23 * 1000 + 249 gives 23249.
  for (int month = 1; month < date.month(); ++month) day += lengths[month - 1];
  return (year % 100) * 1000 + day;
}

QString versionText() {
  // __DATE__ is fixed when this file is compiled, so the number changes only when it is compiled
  // again.
  return QStringLiteral("%1.%2.%3.%4").arg(4).arg(51).arg(20100).arg(buildNumber(__DATE__));
}
