// Test pages with known text rendered by ImageMagick, outside programs, and text comparison.
#pragma once

#include <string>
#include <vector>

namespace ocr_fixture {

// The page's lines, English first, then simplified Chinese.
const std::vector<std::string>& page_lines();
// Renders the lines into a 300-dpi gray PNG turned clockwise by rotation
// (0, 90, 180 or 270 degrees); fails the test when ImageMagick cannot.
void render_page(const std::string& png, int rotation = 0);
// A page of one English line naming the page number (for batches).
void render_numbered_page(const std::string& png, int number);

// Runs a shell command and gives its standard output; *status its exit
// status (a non-zero status fails the test when status is null).
std::string shell(const std::string& command, int* status = nullptr);
// The text the tesseract program reads from the image.
std::string tesseract_text(const std::string& image, const std::string& languages, int psm);
// Orientation in degrees as "tesseract --psm 0" reports it; -1 when none.
int tesseract_orientation(const std::string& image);

// The page count pdfinfo reads; -1 when it reads none.
int pdf_pages(const std::string& pdf);
// The text of an RTF file as unrtf reads it (its HTML output, which keeps
// every character; its plain-text output turns non-ASCII into '?').
std::string unrtf_text(const std::string& rtf);

// Edit distance over characters, whitespace ignored, divided by the truth's length.
double char_error_rate(const std::string& recognised, const std::string& truth);
std::string joined_lines();
std::string read_file(const std::string& path);
bool is_utf8(const std::string& bytes);
// A path in a work folder of the test (outside TMPDIR, which the engines
// must leave as they found it).
std::string work_path(const std::string& name);
// What TMPDIR holds.
std::vector<std::string> temp_entries();
// Names of the entries in a folder (not . and ..).
std::vector<std::string> folder_entries(const std::string& folder);

}  // namespace ocr_fixture
