// The main program's only access to its "config.ini", and the text conversions at the libraries' boundaries.
#pragma once

#include <QString>

#include <string>

// "config.ini" lives in the base library's configuration folder. Every call
// reads or rewrites the file (nothing is cached), so what one dialog writes
// the next reader sees. A missing file or key gives the default, and reading
// never creates the file. Called from the GUI thread only: the file is
// rewritten whole on every change.
QString getConfigString(const char* section, const char* key, const QString& defaultValue);
int getConfigInt(const char* section, const char* key, int defaultValue);
bool getConfigBool(const char* section, const char* key, bool defaultValue);

// The setters create the configuration folder first. A failed write is not
// reported to the caller; the base library logs it.
void setConfigString(const char* section, const char* key, const QString& value);
void setConfigInt(const char* section, const char* key, int value);
void setConfigBool(const char* section, const char* key, bool value);

// The libraries' 8-bit texts are UTF-8 on this system, so these two only
// change the string type.
std::string localToUtf8(const std::string& local);
std::string toLocalStdString(const QString& text);

// A path normalised as the base library normalises file names: "\" becomes
// "/" and runs of separators collapse to one. A "\" that belongs to a Linux
// file name is changed too; the system names no such files.
QString standardiseFileName(const QString& path);

// The cache folder: "save"/"cachePath", by default the Documents folder + the
// program's name + "/Cache/".
QString getCachePath();
