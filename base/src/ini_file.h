// The model of an INI file (sections of key and value entries) and its reading and writing.
#ifndef KXBASE_INI_FILE_H
#define KXBASE_INI_FILE_H

#include <string>
#include <vector>

namespace kxbase {

struct IniEntry {
  std::string key;
  std::string value;
};

struct IniSection {
  std::string header;  // the whole line as read, brackets and trailing text included
  std::vector<IniEntry> entries;
};

using IniModel = std::vector<IniSection>;

// KXBASE_ERR_OK, or KXBASE_ERR_ACCESSDENIED when the file cannot be opened or read to its end,
// is not a regular file or is larger than any settings file (4 MiB).
int IniReadFile(const char* file, IniModel& model);

// Writes the model beside the file and renames it over the original, so no reader
// or crash ever sees a torn file. KXBASE_ERR_OK or KXBASE_ERR_ACCESSDENIED (logged).
int IniWriteValue(const char* file, const IniModel& model);

// The file a change rewrites: a symbolic link is followed to the file it names.
std::string IniTargetOf(const char* file);

// Logs the failed write of a file and answers KXBASE_ERR_ACCESSDENIED.
int IniWriteFailed(const char* file, int err);

}  // namespace kxbase

#endif
