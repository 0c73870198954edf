// The main program's "config.ini" functions and text conversions, over the base library's INI store.
#include "config/app_config.h"

#include <climits>
#include <string>

#include "KxBase.h"

namespace {

// What a stored value may hold: 511 bytes, the rest is cut when read.
constexpr unsigned kValueBufferSize = 512;

// "<configuration folder>config.ini", rebuilt at every call; empty when the
// base library knows no configuration folder.
std::string configFolder() {
  char folder[PATH_MAX] = "";
  // An empty result stands for failure, and the callers test for it before they use the folder.
  if (KxBase_GetConfigPath(folder, sizeof folder) != KXBASE_ERR_OK) return {};
  return folder;
}

// Without the empty check a missing folder would yield the relative name "config.ini", a file in
// whatever the working directory is. The name is appended directly, so the folder has to end with
// a separator.
std::string configFile() {
  const std::string folder = configFolder();
  return folder.empty() ? std::string() : folder + "config.ini";
}

// A value cut at the buffer's end may end inside a character: that
// character's bytes go, so the text stays valid UTF-8.
QString fromCutUtf8(const char* text) {
  std::string value(text);
  // Only a full buffer can have been cut. For 171 three-byte characters, 513 bytes, 511 remain:
  // 170 whole characters and one lead byte. That byte needs 3 and has 1, so the text shrinks to
  // 510 bytes. A complete value of exactly 511 bytes passes the same test unchanged.
  if (value.size() == kValueBufferSize - 1) {
    // Steps back over continuation bytes, those of the form 10xxxxxx, until start - 1 is the last
    // character's first byte.
    size_t start = value.size();
    while (start > 0 && (static_cast<unsigned char>(value[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0) {
      const auto lead = static_cast<unsigned char>(value[start - 1]);
      // The high bits of a UTF-8 lead byte tell how many bytes its character takes.
      const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (value.size() - (start - 1) < need) value.resize(start - 1);
    }
  }
  return QString::fromStdString(localToUtf8(value));
}

void createConfigFolder() {
  const std::string folder = configFolder();
  if (!folder.empty()) KxBase_CreateDir(folder.c_str());
}

}  // namespace

QString getConfigString(const char* section, const char* key, const QString& defaultValue) {
  // The named string keeps the default's bytes alive during the call. When the library refuses the
  // arguments, the buffer is ignored and the caller's default is returned uncut.
  const std::string fallback = toLocalStdString(defaultValue);
  char value[kValueBufferSize] = "";
  if (KxBase_GetProfileString(configFile().c_str(), section, key, fallback.c_str(), value,
                              sizeof value) == KXBASE_ERR_INVALIDARG)
    return defaultValue;
  return fromCutUtf8(value);
}

int getConfigInt(const char* section, const char* key, int defaultValue) {
  // Starts as the default because the call's result is not checked: a failure that leaves it
  // untouched still returns the default.
  int value = defaultValue;
  KxBase_GetProfileInt(configFile().c_str(), section, key, defaultValue, &value);
  return value;
}

bool getConfigBool(const char* section, const char* key, bool defaultValue) {
  // The default travels as 1 or 0, and a stored 2 or -1 reads as true.
  return getConfigInt(section, key, defaultValue ? 1 : 0) != 0;
}

void setConfigString(const char* section, const char* key, const QString& value) {
  createConfigFolder();
  KxBase_SetProfileString(configFile().c_str(), section, key, toLocalStdString(value).c_str());
}

void setConfigInt(const char* section, const char* key, int value) {
  createConfigFolder();
  KxBase_SetProfileInt(configFile().c_str(), section, key, value);
}

void setConfigBool(const char* section, const char* key, bool value) {
  setConfigInt(section, key, value ? 1 : 0);
}

std::string localToUtf8(const std::string& local) { return local; }

std::string toLocalStdString(const QString& text) { return text.toStdString(); }

QString standardiseFileName(const QString& path) {
  // When the library cannot normalise the path, the caller gets it back as it was.
  char out[PATH_MAX] = "";
  if (KxBase_StandardiseFileName(toLocalStdString(path).c_str(), out, sizeof out) != KXBASE_ERR_OK)
    return path;
  return QString::fromStdString(localToUtf8(out));
}

QString getCachePath() {
  char documents[PATH_MAX] = "";
  char program[PATH_MAX] = "";
  KxBase_GetDocumentsPath(documents, sizeof documents);
  KxBase_GetProcessName(program, sizeof program);
  // No separator is added between the Documents folder and the program's name, so the former must
  // bring its own. Only this default is standardised; a stored path is returned as it was written.
  const QString fallback = standardiseFileName(QString::fromStdString(localToUtf8(documents)) +
                                               QString::fromStdString(localToUtf8(program)) +
                                               "/Cache/");
  return getConfigString("save", "cachePath", fallback);
}
