// Writing a file beside its target under a temporary name and renaming it over the target once complete.
#pragma once

#include <functional>
#include <string>

// Creates an empty file in fileName's folder named "<file name>.tmp-XXXXXX"
// plus fileName's extension (so writers that go by the extension choose as
// they would for fileName), runs write with it, and renames it over fileName
// when write answered 0. The new file keeps the permission bits of the file
// it replaces (a new file gets those of the umask). Answers write's code, or
// KXBASE_ERR_ACCESSDENIED when the temporary file cannot be made or renamed;
// on every failure the temporary file is removed and fileName is untouched.
int writeReplacing(const std::string& fileName, const std::function<int(const char* tempName)>& write);
