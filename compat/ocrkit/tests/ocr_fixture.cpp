// Rendering known text with ImageMagick and judging recognised text against it.
#include "ocr_fixture.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ocr_fixture {

namespace {

// Supplies the tests with pages of known text and with independent readings of what the kit
// produced. ImageMagick draws the lines, and programs such as tesseract, pdfinfo and unrtf read
// images and documents back. All of them run through shell(), which by default fails the running
// test on a non-zero exit status. char_error_rate then compares a reading with the truth, and the
// file helpers keep outputs in a work folder. The fonts below must be installed at these paths.
const char* const latin_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const chinese_font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Drops whitespace while decoding, so line breaks and the spaces some readers put between Chinese
// words do not count as errors. A sequence cut short at the end is decoded from the bytes present.
std::u32string code_points(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    i += extra + 1;
    if (cp != ' ' && cp != '\n' && cp != '\t' && cp != '\r' && cp != '\f') out.push_back(cp);
  }
  return out;
}

// The text must hold no single quote, which would end the quoting.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

const std::vector<std::string>& page_lines() {
  // The order matters: render_page picks the font by index, Latin for the first two lines.
  static const std::vector<std::string> lines{"The quick brown fox jumps over", "the lazy dog near the river",
                                              "扫描仪把纸张变成清晰的图像", "文字识别很快完成了"};
  return lines;
}

std::string joined_lines() {
  std::string all;
  for (const std::string& line : page_lines()) all += line + "\n";
  return all;
}

void render_page(const std::string& png, int rotation) {
  std::string command = "convert -size 1400x600 xc:white -units PixelsPerInch -density 300 -fill black";
  const auto& lines = page_lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool latin = i < 2;
    // The lines sit at heights 120, 240, 360 and 480 of the 600-pixel page.
    command += std::string(" -font ") + (latin ? latin_font : chinese_font) + " -pointsize 14 -annotate +60+" +
               std::to_string(120 + 120 * i) + " " + quoted(lines[i]);
  }
  // Turning comes after drawing, so the text turns with the page; 90 degrees gives 600 by 1400
  // pixels.
  if (rotation != 0) command += " -rotate " + std::to_string(rotation);
  command += " -type Grayscale " + quoted(png);
  shell(command);
}

void render_numbered_page(const std::string& png, int number) {
  shell(std::string("convert -size 1000x300 xc:white -units PixelsPerInch -density 300 -fill black -font ") +
        latin_font + " -pointsize 14 -annotate +60+150 'Page number " + std::to_string(number) +
        " of the batch' -type Grayscale " + quoted(png));
}

std::string shell(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int raw = ::pclose(pipe);
  // A command ended by a signal has no exit status and counts as -1.
  const int code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (status)
    *status = code;
  else
    EXPECT_EQ(code, 0) << command;
  return out;
}

std::string tesseract_text(const std::string& image, const std::string& languages, int psm) {
  // One OpenMP thread per run; the program's messages are dropped so that only the text comes
  // back.
  return shell("OMP_THREAD_LIMIT=1 tesseract " + quoted(image) + " - -l " + languages + " --psm " +
               std::to_string(psm) + " 2>/dev/null");
}

int tesseract_orientation(const std::string& image) {
  const std::string out = shell("OMP_THREAD_LIMIT=1 tesseract " + quoted(image) + " - -l osd --psm 0 2>/dev/null");
  const auto at = out.find("Orientation in degrees:");
  if (at == std::string::npos) return -1;
  // 23 is the length of the label; atoi skips the blank after it.
  return std::atoi(out.c_str() + at + 23);
}

int pdf_pages(const std::string& pdf) {
  const std::string info = shell("pdfinfo " + quoted(pdf));
  const auto at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string unrtf_text(const std::string& rtf) {
  // Keeps the part from the body tag on, turns tags into line breaks and decodes entities last, so
  // an escaped '<' is not taken for a tag.
  return shell("unrtf --html " + quoted(rtf) +
               " | /usr/bin/python3 -c \"import sys,html,re\n"
               "t=sys.stdin.read()\nt=t[t.find('<body'):]\n"
               "print(html.unescape(re.sub('<[^>]*>', '\\n', t)))\"");
}

// Levenshtein distance in a single row: after step i, row[j] is the cost of turning the first i
// recognised characters into the first j true ones. One wrong character out of four gives 0.25,
// and much surplus text can push the rate above 1.
double char_error_rate(const std::string& recognised, const std::string& truth) {
  const std::u32string a = code_points(recognised);
  const std::u32string b = code_points(truth);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, since it is the diagonal neighbour of the next column.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return b.empty() ? 1.0 : static_cast<double>(row[b.size()]) / static_cast<double>(b.size());
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool is_utf8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= bytes.size()) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

std::string work_path(const std::string& name) {
  const char* root = std::getenv("KX_TEST_ROOT");
  // Fixed at the first call; later changes of the variable have no effect. The folder itself is
  // created again on each call if it is gone, and an empty name gives the folder's own path.
  static const std::string folder = std::string(root && *root ? root : "/tmp") + "/ocr-work/";
  ::mkdir(folder.c_str(), 0700);
  return folder + name;
}

std::vector<std::string> temp_entries() {
  const char* tmp = std::getenv("TMPDIR");
  return folder_entries(tmp && *tmp ? tmp : "/tmp");
}

std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  // A missing folder looks the same as an empty one.
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // readdir promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ocr_fixture
