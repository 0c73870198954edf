// The acquire-into schemes' storage in "config.ini", the name rules and the format table.
#include "dialogs/aquire_into_schemes.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <climits>
#include <string>

#include "KxBase.h"
#include "config/app_config.h"

namespace {

// Stores each acquire-into scheme as a section of the configuration named after it, with the list
// of names and the current one kept in the section "aquire". Names pass through
// aquireIntoSchemeNameProblem before use, loading and saving work on one section, and
// makeAquireIntoParam combines a scheme with the shared "saveParam" values for a scan. Renaming
// and removing spare sections that belong to the program. A scheme stores its format as a position
// in this table, so reordering the rows would change the meaning of stored schemes.
const AquireIntoFormat kFormats[kAquireIntoFormatCount] = {
    {QT_TRANSLATE_NOOP("Dialog_AquireInto", "JPG - JPG / JFIF(*.jpg)"), "jpg", true, false, false},
    {QT_TRANSLATE_NOOP("Dialog_AquireInto", "BMP - Windows Bitmap(*.bmp)"), "bmp", false, false, false},
    {QT_TRANSLATE_NOOP("Dialog_AquireInto", "PNG - Portable Network Graphics(*.png)"), "png", false, false, false},
    {QT_TRANSLATE_NOOP("Dialog_AquireInto", "PPM - Portable Pixmap(*.ppm)"), "ppm", false, false, false},
    {QT_TRANSLATE_NOOP("Dialog_AquireInto", "PGM - Portable Greymap(*.pgm)"), "pgm", false, false, false},
    {QT_TRANSLATE_NOOP("Dialog_AquireInto", "PBM - Portable Bitmap(*.pbm)"), "pbm", false, false, false},
    {QT_TRANSLATE_NOOP("Dialog_AquireInto", "TIF - TIFF Revision 6(*.tif)"), "tif", true, true, false},
    {QT_TRANSLATE_NOOP("Dialog_AquireInto", "PDF - Portable Document Format(*.pdf)"), "pdf", true, true, false},
    {QT_TRANSLATE_NOOP("Dialog_AquireInto", "OFD - Open Fixed-layout Document(*.ofd)"), "ofd", true, true, false},
    {QT_TRANSLATE_NOOP("Dialog_AquireInto", "GIF - Graphics Interchange Format(*.gif)"), "gif", false, true, false},
    {QT_TRANSLATE_NOOP("Dialog_AquireInto", "OCR->PDF - Portable Document Format(*.pdf)"), "pdf", false, true, true},
    {QT_TRANSLATE_NOOP("Dialog_AquireInto", "OCR->OFD - Open Fixed-layout Document(*.ofd)"), "ofd", false, true, true},
};

constexpr char kList[] = "aquire";
// The base library's bound on a section name it removes or renames.
constexpr int kMaxSectionBytes = 253;

// The program's own sections of "config.ini" (the libraries' "info" and
// "twain" included), which no scheme may take over.
const char* const kReserved[] = {"global", "login",  "save",    "aquire", "saveParam", "insertScan",
                                 "export", "saveAs", "adjust", "autoCrop", "info",     "twain"};
// The default scheme's section under either interface language.
const char* const kDefaultSchemeTexts[] = {"Default scheme", "默认配置方案"};

std::string configFile() {
  char folder[PATH_MAX] = "";
  if (KxBase_GetConfigPath(folder, sizeof folder) != KXBASE_ERR_OK) return {};
  return std::string(folder) + "config.ini";
}

// Uses the dialog's translation context, because these free functions have no class of their own
// to supply one.
QString tr(const char* text) { return QCoreApplication::translate("Dialog_AquireInto", text); }

// Section names are written in the local encoding, so lengths are counted in these bytes and not
// in characters.
QByteArray section(const QString& name) { return QByteArray::fromStdString(toLocalStdString(name)); }

// A section another part of the program owns, or the default scheme's: a
// scheme stored under such a name before names were checked still loads, but
// removing or renaming it must leave that section alone.
bool sectionOwnedElsewhere(const QString& name) {
  // Compared without regard to case, so "SaveParam" and "TWAIN" count as the program's own too.
  for (const char* reserved : kReserved)
    if (name.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0) return true;
  // Both languages are tested whatever the current one is, so a default scheme made under the
  // other language is still recognised.
  for (const char* text : kDefaultSchemeTexts)
    if (name.compare(QString::fromUtf8(text), Qt::CaseInsensitive) == 0) return true;
  return false;
}

void removeSection(const QString& name) {
  if (!sectionOwnedElsewhere(name))
    KxBase_RemoveProfileSection(configFile().c_str(), section(name).constData());
}

}  // namespace

const AquireIntoFormat* aquireIntoFormat(int index) {
  // Gives null for an index outside the table; a caller that dereferences the result must bound
  // the index first, as loadAquireIntoScheme does.
  return index >= 0 && index < kAquireIntoFormatCount ? &kFormats[index] : nullptr;
}

QString aquireIntoSuffix(int index) {
  const AquireIntoFormat* format = aquireIntoFormat(index);
  return QString::fromLatin1(format ? format->suffix : "jpg");
}

QString defaultAquireIntoPath() {
  char documents[PATH_MAX] = "";
  KxBase_GetDocumentsPath(documents, sizeof documents);
  return standardiseFileName(QString::fromStdString(localToUtf8(documents)) +
                             QStringLiteral("/DornellScan2/AquireInto/"));
}

AquireIntoScheme loadAquireIntoScheme(const QString& name) {
  // The byte array must outlive n, which points into it; taking constData from a temporary would
  // leave n dangling.
  const QByteArray s = section(name);
  const char* n = s.constData();
  AquireIntoScheme scheme;
  scheme.aquireIntoPath = getConfigString(n, "aquireIntoPath", defaultAquireIntoPath());
  scheme.namePrefix = getConfigString(n, "namePrefix", scheme.namePrefix);
  scheme.subFolderByTime = getConfigBool(n, "subFolderByTime", false);
  scheme.subFolderByBlank = getConfigBool(n, "subFolderByBlank", false);
  scheme.subFolderByColor = getConfigBool(n, "subFolderByColor", false);
  scheme.startIndex = getConfigInt(n, "startIndex", 1);
  scheme.digit = getConfigInt(n, "digit", 2);
  scheme.evenOdd = getConfigInt(n, "evenOdd", 0);
  scheme.format = getConfigInt(n, "format", 0);
  // A format outside the table falls back to 0 (JPG). This has to come before the next line, which
  // dereferences the table entry.
  if (scheme.format < 0 || scheme.format >= kAquireIntoFormatCount) scheme.format = 0;
  // A stored "multiFile" counts only if the format can hold several pages: a BMP scheme (1) loads
  // with false whatever is stored.
  scheme.multiFile = aquireIntoFormat(scheme.format)->multiPage && getConfigBool(n, "multiFile", false);
  scheme.multiAll = getConfigBool(n, "multiAll", true);
  scheme.multiPages = getConfigInt(n, "multiPages", 1);
  scheme.multiCustom = getConfigBool(n, "multiCustom", false);
  return scheme;
}

// Writes every key that loadAquireIntoScheme reads, so a load followed by a save under another
// name makes a full copy. A key added to one of them belongs in the other as well.
void saveAquireIntoScheme(const QString& name, const AquireIntoScheme& scheme) {
  const QByteArray s = section(name);
  const char* n = s.constData();
  setConfigString(n, "aquireIntoPath", scheme.aquireIntoPath);
  setConfigString(n, "namePrefix", scheme.namePrefix);
  setConfigBool(n, "subFolderByTime", scheme.subFolderByTime);
  setConfigBool(n, "subFolderByBlank", scheme.subFolderByBlank);
  setConfigBool(n, "subFolderByColor", scheme.subFolderByColor);
  setConfigInt(n, "startIndex", scheme.startIndex);
  setConfigInt(n, "digit", scheme.digit);
  setConfigInt(n, "evenOdd", scheme.evenOdd);
  setConfigInt(n, "format", scheme.format);
  setConfigBool(n, "multiFile", scheme.multiFile);
  setConfigBool(n, "multiAll", scheme.multiAll);
  setConfigInt(n, "multiPages", scheme.multiPages);
  setConfigBool(n, "multiCustom", scheme.multiCustom);
}

AquireIntoParam makeAquireIntoParam(const AquireIntoScheme& scheme) {
  AquireIntoParam param;
  param.aquireIntoPath = scheme.aquireIntoPath;
  param.subFolderByTime = scheme.subFolderByTime;
  param.subFolderByBlank = scheme.subFolderByBlank;
  param.subFolderByColor = scheme.subFolderByColor;
  // The quality and compression values come from the shared section, not the scheme, and are fixed
  // at this call; a later change there does not reach a param already made.
  param.jpegQuality = getConfigInt("saveParam", "jpegQuality", 80);
  param.tiffCompBW = getConfigInt("saveParam", "tiffCompBW", 1);
  param.tiffCompClr = getConfigInt("saveParam", "tiffCompClr", 1);
  param.tiffQuality = getConfigInt("saveParam", "tiffQuality", 80);
  param.namePrefix = scheme.namePrefix;
  param.startIndex = scheme.startIndex;
  // The scheme holds the digit setting counted from 0, the param the number itself: the default 2
  // becomes 3.
  param.digit = scheme.digit + 1;
  param.evenOdd = scheme.evenOdd;
  param.suffix = aquireIntoSuffix(scheme.format);
  // Positions 10 and 11 are the table's OCR rows. An OCR row inserted elsewhere would not be
  // caught by this test.
  param.ocr = scheme.format >= 10;
  param.multiFile = scheme.multiFile;
  param.multiCustom = scheme.multiCustom ? 1 : 0;
  param.multiPages = scheme.multiPages;
  return param;
}

QStringList aquireIntoSchemeNames() {
  const QString list = getConfigString(kList, "cfgNameList", QString());
  // Splitting an empty string would give a list with one empty name, so no stored list has to be
  // answered separately.
  return list.isEmpty() ? QStringList() : list.split(QLatin1Char(','));
}

void storeAquireIntoSchemeNames(const QStringList& names) {
  // The names are joined without escaping, which is why a comma is refused in a name: "a,b" would
  // come back as two schemes.
  setConfigString(kList, "cfgNameList", names.join(QLatin1Char(',')));
}

void addAquireIntoSchemeName(const QString& name) {
  QStringList names = aquireIntoSchemeNames();
  // Makes the call repeatable: a name already listed keeps its place and nothing is written.
  if (names.contains(name)) return;
  names << name;
  storeAquireIntoSchemeNames(names);
}

// Returns a translated message for the user, or an empty string when none of the rules is broken.
QString aquireIntoSchemeNameProblem(const QString& name) {
  if (sectionOwnedElsewhere(name))
    return tr("The name \"%1\" is used by the program itself").arg(name);
  // Brackets, the equals sign and line breaks have a meaning in the configuration file's syntax,
  // and the comma separates the names in the stored list.
  static const QRegularExpression forbidden(QStringLiteral("[\\[\\],=\\r\\n]"));
  if (name.contains(forbidden))
    return tr("A configuration scheme name can not contain [ ] , = or a line break");
  // Measured in encoded bytes: in UTF-8, 84 Chinese characters of 3 bytes take 252 and fit, while
  // 85 take 255 and are refused.
  if (section(name).size() > kMaxSectionBytes) return tr("The configuration scheme name is too long");
  return {};
}

// Moves the current selection, the list entry and the section to the new name. The new name is not
// checked here, so the caller has to pass it through aquireIntoSchemeNameProblem first.
void renameAquireIntoScheme(const QString& oldName, const QString& newName) {
  if (getConfigString(kList, "currentKeyName", QStringLiteral("aquire")) == oldName)
    setConfigString(kList, "currentKeyName", newName);
  QStringList names = aquireIntoSchemeNames();
  const int at = names.indexOf(oldName);
  // Replaced in place, so the scheme keeps its position in the list.
  if (at >= 0) names[at] = newName;
  // A section owned by the program is copied and left as it is, because other code still reads it.
  // Loading fills missing keys with defaults, so the copy is complete even if the old section held
  // none of them.
  if (sectionOwnedElsewhere(oldName))
    saveAquireIntoScheme(newName, loadAquireIntoScheme(oldName));
  else
    KxBase_RenameProfileSection(configFile().c_str(), section(oldName).constData(),
                                section(newName).constData());
  storeAquireIntoSchemeNames(names);
}

// Takes the name off the list and deletes its section, unless the program owns that section. The
// default becomes current whichever scheme was removed.
void removeAquireIntoScheme(const QString& name, const QString& defaultName) {
  QStringList names = aquireIntoSchemeNames();
  names.removeOne(name);
  storeAquireIntoSchemeNames(names);
  removeSection(name);
  setConfigString(kList, "currentKeyName", defaultName);
}

void removeAllAquireIntoSchemes(const QString& defaultName) {
  // The list is read before it is emptied below; clearing it first would leave the sections in the
  // file with nothing naming them.
  for (const QString& name : aquireIntoSchemeNames()) removeSection(name);
  storeAquireIntoSchemeNames({});
  setConfigString(kList, "currentKeyName", defaultName);
}
