// Helpers of the OFD tests: packages made entry by entry, entries read through unzip, XML lookups.
#pragma once

#include "fmt_test_util.h"

#include <string>
#include <utility>
#include <vector>

// A zip archive with these entries in this order (a name ending in "/" is a
// folder); deflated unless stored is true.
void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
             bool stored = false);
// The entry names in archive order, as zipinfo lists them.
std::vector<std::string> ZipEntries(const std::string& ofd);
// One entry's bytes, through unzip.
std::string ZipEntry(const std::string& ofd, const std::string& name);
// The entry decoded by djpeg, as 8-bit RGBA rows.
std::vector<uint8_t> DjpegRgba(const std::string& ofd, const std::string& name);
// The text of the first element of the name, or of the attribute when given.
std::string XmlValue(const std::string& xml, const char* element, const char* attribute = nullptr);
// A JPEG file's bytes for the image, as the JPEG writer makes them.
std::string JpegBytes(KxImage image, const KxJpegSaveInfo* info = nullptr);
// The folder holding the test data.
std::string TestData(const std::string& name);
