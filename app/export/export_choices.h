// What the export dialog works out from its inputs: the format table, the nominated page range and the file name's suffix.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// One row of the export formats; the row index is stored as "suffix".
struct ExportFormat {
  const char* suffix;
  const char* description;
  int flags;
};

constexpr int kExportHasOptions = 1;  // compression options
constexpr int kExportMultiPage = 2;   // can hold several pages
constexpr int kExportOcr = 4;         // written by OCR

constexpr int kExportFormatCount = 13;
extern const ExportFormat kExportFormats[kExportFormatCount];

// The format row of a stored "suffix": outside the table counts as 0.
int exportFormatRow(int stored);

// True when every comma-separated item of text is a page n or a range a-b
// with 1 <= n, a <= b <= total (and text is not empty).
bool isValidPageRange(const QString& text, int total);

// The 0-based pages to export, ascending without repeats: the nominated ones
// (an empty or invalid text takes the chosen ones instead).
QList<uint32_t> nominatedPages(const QString& text, int total, const QList<uint32_t>& chosen);

// What the file dialog's hidden name field gets for the typed text: the text
// followed by the suffix unless its part from the last dot already is that
// suffix (in any case).
QString nameWithSuffix(const QString& typed, const QString& suffix);

// Splits the chosen file into its folder (up to and including the last "/")
// and name, the format's suffix cut off the name (in any case); both empty
// when there is no "/".
void splitChosenFile(const QString& chosen, const QString& suffix, QString* folder, QString* name);
