// The program's version text and the build number it ends in.
#pragma once

#include <QString>

// (year mod 100) x 1000 + day of the year of a compiler build-date text
// ("Sep  6 2023" gives 23249); 0 for a text that is not such a date.
int buildNumber(const char* buildDate);

// "4.51.20100.<build number of this build>".
QString versionText();
