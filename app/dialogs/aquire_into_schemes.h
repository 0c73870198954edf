// The acquire-into schemes kept in "config.ini": their values, names, list, renaming and removal, and the format table.
#pragma once

#include <QString>
#include <QStringList>

#include "dialogs/AquireIntoParam.h"

// One format of the acquire-into format list (index 0..11).
struct AquireIntoFormat {
  const char* text;    // the list's source text
  const char* suffix;  // the file-name extension
  bool compression;    // "Compression option" offered
  bool multiPage;      // multi-page files possible
  bool ocr;
};

constexpr int kAquireIntoFormatCount = 12;
// Index 0..11; null for any other index.
const AquireIntoFormat* aquireIntoFormat(int index);
// The extension of a format; "jpg" for an index outside the table.
QString aquireIntoSuffix(int index);

// The 13 values a scheme stores, each a section key of the same name.
// `digit` and `evenOdd` and `format` are list indexes.
struct AquireIntoScheme {
  QString aquireIntoPath;
  QString namePrefix = QStringLiteral("RyScan");
  bool subFolderByTime = false;
  bool subFolderByBlank = false;
  bool subFolderByColor = false;
  int startIndex = 1;
  int digit = 2;  // three digits
  int evenOdd = 0;
  int format = 0;
  bool multiFile = false;
  bool multiAll = true;
  int multiPages = 1;
  bool multiCustom = false;
};

// "<Documents>/DornellScan2/AquireInto/", normalised.
QString defaultAquireIntoPath();

// The scheme stored in section `name`, each missing key at its default. A
// format of 12 or more reads as 0; "multiFile" is read only for formats 6..11.
// An empty name gives every default.
AquireIntoScheme loadAquireIntoScheme(const QString& name);
// Writes the 13 keys into section `name`, in the order of the fields above.
void saveAquireIntoScheme(const QString& name, const AquireIntoScheme& scheme);

// The record of a run: the scheme's values plus the image-writing values of
// section "saveParam" as they are stored now.
AquireIntoParam makeAquireIntoParam(const AquireIntoScheme& scheme);

// "aquire"/"cfgNameList": the named schemes in the order they were created.
// An empty list reads as no names.
QStringList aquireIntoSchemeNames();
void storeAquireIntoSchemeNames(const QStringList& names);
// Appends the name to the list unless it is there already.
void addAquireIntoSchemeName(const QString& name);

// What is wrong with a new scheme name, as a message for the user; empty when
// the name may be used. A scheme is a section of "config.ini", so a name may
// not be one of the program's own sections (compared ignoring case), nor
// either language's text of the default scheme, nor contain "[", "]", ",",
// "=" or a line break, nor take over 253 bytes. Names stored already still
// load whatever they are.
QString aquireIntoSchemeNameProblem(const QString& name);

// Renames section `oldName`, its entry in the name list and, when it is the
// current scheme, "currentKeyName". The section keeps its keys. A scheme
// stored under a name the program owns (see above) is copied instead, and
// that section is never removed or renamed by the functions below.
void renameAquireIntoScheme(const QString& oldName, const QString& newName);
// Removes the name's entry in the list and its section; the default scheme
// becomes current under `defaultName`.
void removeAquireIntoScheme(const QString& name, const QString& defaultName);
// Removes every listed scheme's section and empties the list; the default
// scheme becomes current under `defaultName` and keeps its section.
void removeAllAquireIntoSchemes(const QString& defaultName);
