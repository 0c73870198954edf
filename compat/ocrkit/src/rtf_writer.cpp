// RTF output: 7-bit text with \uN? escapes for everything beyond ASCII.
#include "rtf_writer.h"

#include <cstdint>
#include <fstream>

#include "utf8_text.h"

namespace quorbit {

namespace {

void put_text(std::ofstream& out, const std::string& utf8) {
  for (const char16_t unit : to_utf16(utf8)) {
    if (unit == u'\\' || unit == u'{' || unit == u'}') {
      out << '\\' << static_cast<char>(unit);
    } else if (unit == u'\t') {
      out << "\\tab ";
    } else if (unit >= 0x20 && unit < 0x7F) {
      out << static_cast<char>(unit);
    } else if (unit >= 0x80) {
      // RTF takes the UTF-16 unit as a signed 16-bit number.
      out << "\\u" << static_cast<int>(static_cast<int16_t>(unit)) << '?';
    }
  }
}

}  // namespace

bool write_rtf(const std::vector<ocr_page>& pages, const std::string& file_name) {
  std::ofstream out(file_name, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
         "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n\\f0\\fs24\n";
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) out << "\\page\n";
    for (const ocr_line& line : pages[p].lines) {
      out << "\\pard ";
      put_text(out, line.text);
      out << "\\par\n";
    }
  }
  out << "}\n";
  out.close();
  return !out.fail();
}

}  // namespace quorbit
