// The export format table, the nominated page-range parser and the file name's suffix handling.
#include "export/export_choices.h"

#include <QStringList>

#include <algorithm>

// Turns the dialog's raw inputs into a format row, a list of pages and the parts of a file name.
// The table's order matters, as the row index is what gets stored and what the dialog's filters
// follow. Flags are sums of the kExport bits: 3 is options plus several pages, 6 is several pages
// plus OCR. A suffix alone does not identify a row, since .pdf and .ofd occur twice.
const ExportFormat kExportFormats[kExportFormatCount] = {
    {".jpg", "JPG - JPEG / JFIF", 1},
    {".bmp", "BMP - Windows Bitmap", 0},
    {".png", "PNG - Portable Network Graphics", 0},
    {".ppm", "PPM - Portable PixMap", 0},
    {".pgm", "PGM - Portable GreyMap", 0},
    {".pbm", "PBM - Portable BitMap", 0},
    {".tif", "TIF - TIFF Revision 6", 3},
    {".pdf", "PDF - Portable Document Format", 3},
    {".ofd", "OFD - Open Fixed-layout Document", 3},
    {".gif", "GIF - Graphics Interchange Format", 2},
    {".pdf", "OCR->PDF - Portable Document Format", 6},
    {".ofd", "OCR->OFD - Open Fixed-layout Document", 6},
    {".rtf", "OCR->RTF - Rich Text Format", 6},
};

int exportFormatRow(int stored) { return stored >= 0 && stored < kExportFormatCount ? stored : 0; }

namespace {

// A page number as written; 0 (never valid) when it is no number or does not fit an int.
int pageNumber(const QString& text) {
  bool ok = false;
  const int n = text.toInt(&ok);
  return ok ? n : 0;
}

// Parses one item into the 1-based range [*first, *last]; false when invalid.
bool parseItem(const QString& item, int total, int* first, int* last) {
  // "5" gives one part and "2-4" two. "-3" gives an empty first part, which counts as 0 and fails
  // the check below.
  const QStringList ends = item.split(QLatin1Char('-'));
  if (ends.size() > 2) return false;
  *first = pageNumber(ends.first());
  *last = ends.size() == 2 ? pageNumber(ends.last()) : *first;
  // Checking last against total bounds first too, as first may not exceed last.
  return *first >= 1 && *first <= *last && *last <= total;
}

}  // namespace

bool isValidPageRange(const QString& text, int total) {
  if (text.isEmpty()) return false;
  int first = 0, last = 0;
  // An empty item, as in "1,,3", makes the whole text invalid.
  for (const QString& item : text.split(QLatin1Char(',')))
    if (!parseItem(item, total, &first, &last)) return false;
  return true;
}

QList<uint32_t> nominatedPages(const QString& text, int total, const QList<uint32_t>& chosen) {
  QList<uint32_t> pages;
  if (!isValidPageRange(text, total)) {
    pages = chosen;
  } else {
    int first = 0, last = 0;
    for (const QString& item : text.split(QLatin1Char(','))) {
      // The result can be ignored because isValidPageRange has already passed every item.
      parseItem(item, total, &first, &last);
      for (int n = first; n <= last; ++n) pages << static_cast<uint32_t>(n - 1);
    }
  }
  // std::unique drops only neighbouring repeats, so the sort must come first: "3,1-3" gives 2, 0,
  // 1, 2 and ends as 0, 1, 2.
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

QString nameWithSuffix(const QString& typed, const QString& suffix) {
  const int dot = typed.lastIndexOf(QLatin1Char('.'));
  // With ".jpg", "A.JPG" stays as typed, while "scan.v2" becomes "scan.v2.jpg".
  if (dot >= 0 && typed.mid(dot).compare(suffix, Qt::CaseInsensitive) == 0) return typed;
  return typed + suffix;
}

void splitChosenFile(const QString& chosen, const QString& suffix, QString* folder, QString* name) {
  folder->clear();
  name->clear();
  const int slash = chosen.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return;
  *folder = chosen.left(slash + 1);
  *name = chosen.mid(slash + 1);
  const int dot = name->lastIndexOf(QLatin1Char('.'));
  // With ".pdf", "/out/a.b.PDF" gives "/out/" and "a.b"; another ending stays part of the name.
  if (dot >= 0 && name->mid(dot).compare(suffix, Qt::CaseInsensitive) == 0) name->truncate(dot);
}
