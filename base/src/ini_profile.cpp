// The profile exports: values, sections and searches in INI files under the file's write lock.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "KxBase.h"
#include "file_write_lock.h"
#include "ini_file.h"

using kxbase::IniModel;
using kxbase::IniSection;

namespace {

// Section headers are built in a 256-byte buffer: "[" + name + "]" and the zero.
constexpr size_t kMaxSectionName = 253;

// The length counts bytes: a name of 253 passes and one of 254 is refused before the file is
// touched.
bool tooLong(const char* section) { return std::strlen(section) > kMaxSectionName; }

std::string headerOf(const char* section) { return std::string("[") + section + "]"; }

// Compares whole header lines byte for byte, so case matters and a line such as "[net] ; main" is
// not found under "net". Of several equal headers the first wins. The result points into the model
// and must not be used once sections are added or erased.
IniSection* findSection(IniModel& model, const char* section) {
  const std::string header = headerOf(section);
  auto it = std::find_if(model.begin(), model.end(),
                         [&](const IniSection& s) { return s.header == header; });
  return it == model.end() ? nullptr : &*it;
}

// Follows symbolic links, so a link that leads nowhere counts as missing, and so does a path that
// stat cannot reach for another reason.
bool fileExists(const char* file) {
  struct stat st {};
  return ::stat(file, &st) == 0;
}

// Result 0, 9 or 4; value holds the stored text or the default.
int lookUp(const char* file, const char* section, const char* key, const std::string& fallback,
           std::string& value) {
  // Set before the checks, so every path that finds no entry, failures included, leaves the
  // fallback in value.
  value = fallback;
  if (!fileExists(file)) return KXBASE_ERR_FILENOTEXIST;
  IniModel model;
  // Reading takes no lock: a writer renames a finished file over the old one, so this open gets
  // either the old text or the new one whole.
  if (kxbase::IniReadFile(file, model) != KXBASE_ERR_OK) return KXBASE_ERR_ACCESSDENIED;
  if (IniSection* found = findSection(model, section)) {
    for (const auto& entry : found->entries) {
      // Keys are compared as stored, blanks included: the line "port = 80" has the key "port " and
      // is not found as "port". A missing section or key is no error; the result is still
      // KXBASE_ERR_OK with the fallback.
      if (entry.key == key) {
        value = entry.value;
        break;
      }
    }
  }
  return KXBASE_ERR_OK;
}

// Reads the file (a missing one gives an empty model), changes the model and writes it back,
// holding the file's write lock throughout: changes of other threads and processes wait, so
// none is lost to another's rewrite.
template <typename Change>
int change(const char* file, Change&& apply) {
  // Locks the resolved path, so a caller who names a symbolic link and one who names its target
  // ask for the same lock. It must stay alive until the write below has returned.
  const kx::files::file_write_lock hold(kxbase::IniTargetOf(file));
  if (!hold.held()) return kxbase::IniWriteFailed(file, errno);
  IniModel model;
  if (fileExists(file) && kxbase::IniReadFile(file, model) != KXBASE_ERR_OK)
    return KXBASE_ERR_ACCESSDENIED;  // never rewrite a file we could not read whole
  apply(model);
  // Writes even when apply changed nothing. The model holds no blank lines, no lines starting with
  // ';' and nothing from before the first header, so these are gone from the file after a rewrite.
  return kxbase::IniWriteValue(file, model);
}

int setValue(const char* file, const char* section, const char* key, const std::string& value) {
  // An existing entry is changed in place and keeps its position; a new key goes to the end of its
  // section and a new section to the end of the file.
  return change(file, [&](IniModel& model) {
    IniSection* found = findSection(model, section);
    if (!found) {
      model.push_back(IniSection{headerOf(section), {{key, value}}});
      return;
    }
    for (auto& entry : found->entries) {
      // Stops at the first match, the same entry that lookUp returns when a key occurs twice.
      if (entry.key == key) {
        entry.value = value;
        return;
      }
    }
    found->entries.push_back({key, value});
  });
}

// atoi's reading: blanks, a sign, digits up to the first other character.
int parseInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // Takes one sign at most, so "--5" stops at the second sign and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Text without leading digits leaves this at 0: " -12ab" gives -12, while "abc" and an empty
  // value give 0.
  long long magnitude = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // Clamping after each digit keeps the long long from overflowing however long the text is. The
    // limit is 2147483648, one above INT_MAX, because that is the magnitude of INT_MIN:
    // "-2147483648" comes through exact, while "99999999999" stays at the limit and the last line
    // brings it down to 2147483647.
    if (magnitude > static_cast<long long>(INT_MAX) + 1)
      magnitude = static_cast<long long>(INT_MAX) + 1;
  }
  long long signedValue = negative ? -magnitude : magnitude;
  return static_cast<int>(std::min<long long>(std::max<long long>(signedValue, INT_MIN), INT_MAX));
}

}  // namespace

extern "C" KXBASE_API int KxBase_GetProfileInt(const char* iniFile, const char* section,
                                               const char* key, int defaultValue, int* value) {
  if (!iniFile || !section || !key || !value || tooLong(section)) return KXBASE_ERR_INVALIDARG;
  std::string text;
  // The default travels as text and is parsed back unchanged when the section or key is missing. A
  // key that is there with an empty value gives 0, not the default.
  int rc = lookUp(iniFile, section, key, std::to_string(defaultValue), text);
  *value = rc == KXBASE_ERR_OK ? parseInt(text) : defaultValue;
  // The caller gets a usable number in *value even when this reports a missing or unreadable file.
  return rc;
}

extern "C" KXBASE_API int KxBase_GetProfileString(const char* iniFile, const char* section,
                                                  const char* key, const char* defaultValue,
                                                  char* buf, unsigned int size) {
  // A size of 0 must be refused here, since size - 1 below would wrap round to a huge count.
  if (!iniFile || !section || !key || !defaultValue || !buf || size == 0 || tooLong(section))
    return KXBASE_ERR_INVALIDARG;
  std::string text;
  int rc = lookUp(iniFile, section, key, defaultValue, text);
  // Callers rely on a text that does not fit being cut to the buffer.
  size_t n = std::min<size_t>(text.size(), size - 1);
  // Runs on failure too, so buf then holds the default. A cut is not reported: "hello" with a size
  // of 4 gives "hel" and KXBASE_ERR_OK.
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return rc;
}

extern "C" KXBASE_API int KxBase_SetProfileInt(const char* iniFile, const char* section,
                                               const char* key, int value) {
  if (!iniFile || !section || !key || tooLong(section)) return KXBASE_ERR_INVALIDARG;
  return setValue(iniFile, section, key, std::to_string(value));
}

extern "C" KXBASE_API int KxBase_SetProfileString(const char* iniFile, const char* section,
                                                  const char* key, const char* value) {
  if (!iniFile || !section || !key || !value || tooLong(section)) return KXBASE_ERR_INVALIDARG;
  return setValue(iniFile, section, key, value);
}

extern "C" KXBASE_API int KxBase_RemoveProfileConfig(const char* iniFile, const char* section,
                                                     const char* key) {
  if (!iniFile || !section || !key || tooLong(section)) return KXBASE_ERR_INVALIDARG;
  return change(iniFile, [&](IniModel& model) {
    IniSection* found = findSection(model, section);
    // A missing section or key counts as success, since the wanted state is already there.
    if (!found) return;
    auto& entries = found->entries;
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const kxbase::IniEntry& e) { return e.key == key; });
    // Erases the first match only and keeps the section's header, even when no entries are left
    // under it.
    if (it != entries.end()) entries.erase(it);
  });
}

extern "C" KXBASE_API int KxBase_RemoveProfileSection(const char* iniFile, const char* section) {
  if (!iniFile || !section || tooLong(section)) return KXBASE_ERR_INVALIDARG;
  return change(iniFile, [&](IniModel& model) {
    const std::string header = headerOf(section);
    auto it = std::find_if(model.begin(), model.end(),
                           [&](const IniSection& s) { return s.header == header; });
    // The entries live inside the section, so they go with its header. Only the first section of
    // that name is removed.
    if (it != model.end()) model.erase(it);
  });
}

extern "C" KXBASE_API int KxBase_RenameProfileSection(const char* iniFile, const char* oldSection,
                                                      const char* newSection) {
  if (!iniFile || !oldSection || !newSection || tooLong(oldSection) || tooLong(newSection))
    return KXBASE_ERR_INVALIDARG;
  return change(iniFile, [&](IniModel& model) {
    // Only the header changes; the entries and the section's place in the file stay. An unknown
    // old name is not an error.
    if (IniSection* found = findSection(model, oldSection)) found->header = headerOf(newSection);
  });
}

extern "C" KXBASE_API int KxBase_SearchProfileConfig(const char* iniFile, const char* section,
                                                     const char* key) {
  if (!iniFile || !section || !key || tooLong(section)) return KXBASE_ERR_INVALIDARG;
  IniModel model;
  // A missing file, an unreadable one and an absent key all give KXBASE_ERR_FAIL here, unlike in
  // the Get calls.
  if (!fileExists(iniFile) || kxbase::IniReadFile(iniFile, model) != KXBASE_ERR_OK)
    return KXBASE_ERR_FAIL;
  IniSection* found = findSection(model, section);
  if (!found) return KXBASE_ERR_FAIL;
  // Tests for the key alone, so an empty value counts as found. This lets a caller tell a stored
  // value from a default.
  for (const auto& entry : found->entries)
    if (entry.key == key) return KXBASE_ERR_OK;
  return KXBASE_ERR_FAIL;
}
