// Texts of the image information rows: sizes, print size, depth, and the fitting of values to names.
#include "dialogs/image_info_rows.h"

#include "KxBase.h"

// Divides while the size is above 1024, so exactly 1024 bytes reads "1024.00 B (1,024)"; 1,268,736
// is divided twice and reads 1.21 MB.
QString fileSizeText(qint64 bytes) {
  static const char* const units[] = {"B", "KB", "MB", "GB"};
  double size = static_cast<double>(bytes);
  int unit = 0;
  while (size > 1024 && unit < 3) {
    size /= 1024;
    ++unit;
  }
  QString exact = QString::number(bytes);
  // Inserting from the right keeps the positions still to come valid: "1268736" becomes "1268,736"
  // at 4, then "1,268,736" at 1.
  for (int i = exact.size() - 3; i > 0; i -= 3) exact.insert(i, QLatin1Char(','));
  return QString::number(size, 'f', 2) + " " + units[unit] + " (" + exact + ")";
}

QString printSizeText(uint32_t width, uint32_t height, uint32_t xDpi, uint32_t yDpi) {
  // The factor 2.54 makes this floating point before the division: 2480 pixels at 300 dpi give
  // 20.997, shown as 21.00 cm.
  const double w = xDpi ? width * 2.54 / xDpi : 0.0;
  const double h = yDpi ? height * 2.54 / yDpi : 0.0;
  return QString::number(w, 'f', 2) + " x " + QString::number(h, 'f', 2) + " cm, " + QString::number(w / 2.54, 'f', 2) +
         " x " + QString::number(h / 2.54, 'f', 2) + " inches";
}

int pixelDepth(uint32_t type) {
  switch (type) {
    case KXBASE_IMGTYPE_BINARY:
      return 1;
    case KXBASE_IMGTYPE_GRAY:
      return 8;
    case KXBASE_IMGTYPE_BGR:
    case KXBASE_IMGTYPE_RGB:
      return 24;
    default:
      return 32;
  }
}

QStringList fitValuesToKeys(const QStringList& keys, const QStringList& values, const QString& none) {
  // mid() returns what there is when values is the shorter list.
  QStringList fitted = values.mid(0, keys.size());
  while (fitted.size() < keys.size()) fitted << none;
  return fitted;
}
