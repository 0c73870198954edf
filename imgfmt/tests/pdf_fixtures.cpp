// Outside programs that make and judge the PDF files of the tests.
#include "pdf_fixtures.h"

#include "fmt_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

// A text PDF without a cross-reference table: pdftocairo rebuilds it.
std::string RawTextPdf() {
  // Objects 1 and 2 are the catalog and the page tree. Page i is object 3 + 2 * i with its content
  // in 4 + 2 * i, so three pages use 3 to 8 and the shared font is 9. Changing the number of pages
  // means changing Kids, Count and the font's number too.
  std::ostringstream pdf;
  pdf << "%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n"
      << "2 0 obj <</Type/Pages/Kids[3 0 R 5 0 R 7 0 R]/Count 3/MediaBox[0 0 595.28 841.89]>> endobj\n";
  const char* lines[] = {"Page one of three", "The quick brown fox", "Jumps over the lazy dog"};
  for (int i = 0; i < 3; ++i) {
    // The content is built before its object, because Length has to state its size in bytes.
    std::ostringstream content;
    // The blue box moves down by 100 points a page, to 500, 400 and 300, so the pages differ in
    // more than their text.
    content << "0.2 0.4 0.8 rg 60 " << 500 - 100 * i << " 300 120 re f 0 g BT /F1 36 Tf 60 720 Td (" << lines[i]
            << ") Tj ET\n";
    pdf << 3 + 2 * i << " 0 obj <</Type/Page/Parent 2 0 R/Resources<</Font<</F1 9 0 R>>>>/Contents " << 4 + 2 * i
        << " 0 R>> endobj\n"
        << 4 + 2 * i << " 0 obj <</Length " << content.str().size() << ">> stream\n"
        << content.str() << "endstream endobj\n";
  }
  pdf << "9 0 obj <</Type/Font/Subtype/Type1/BaseFont/Helvetica>> endobj\ntrailer <</Root 1 0 R>>\n%%EOF\n";
  return pdf.str();
}

}  // namespace

std::string MakeCairoTextPdf(const std::string& name) {
  const std::string raw = TempPath(name + ".raw.pdf"), out = TempPath(name);
  WriteFile(raw, RawTextPdf());
  Shell("pdftocairo -pdf '" + raw + "' '" + out + "' 2>&1");
  return out;
}

std::string MakeImg2PdfA4(const std::string& name) {
  const std::string jpeg = TempPath(name + ".jpg"), out = TempPath(name);
  // 877 / 620 is 1.4145, very near the 1.4142 of A4, so the picture fills the page almost exactly.
  Shell("convert -size 620x877 gradient:navy-orange -quality 90 '" + jpeg + "' 2>&1");
  Shell("img2pdf --pagesize A4 -o '" + out + "' '" + jpeg + "' 2>&1");
  return out;
}

std::string MakeMagickPdf(const std::string& name) {
  // The system policy forbids the "PDF" coder name; its EPDF twin writes
  // through the same PDF writer.
  const std::string out = TempPath(name);
  // At 72 dots per inch a pixel is one point, so the page measures 300 by 200 points.
  Shell("convert -size 300x200 gradient:red-blue -density 72 'EPDF:" + out + "' 2>&1");
  return out;
}

uint32_t PdfinfoPages(const std::string& pdf) {
  std::istringstream in(Shell("pdfinfo '" + pdf + "'"));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Pages:", 0) == 0) return uint32_t(std::stoul(line.substr(6)));
  ADD_FAILURE() << "no page count from pdfinfo for " << pdf;
  return 0;
}

std::pair<double, double> PdfinfoPageSize(const std::string& pdf, uint32_t page) {
  const std::string p = std::to_string(page);
  // The C locale keeps the dot in pdfinfo's numbers, which the parsing below expects.
  std::istringstream in(Shell("LC_ALL=C pdfinfo -f " + p + " -l " + p + " '" + pdf + "'"));
  std::string line;
  while (std::getline(in, line)) {
    // The line reads like "Page    1 size: 595.28 x 841.89 pts". Asking for "Page" at the start as
    // well leaves out "File size:", and the 6 added below is the length of " size:".
    const size_t at = line.find(" size:");
    if (line.rfind("Page", 0) != 0 || at == std::string::npos) continue;
    double w = 0, h = 0;
    if (std::sscanf(line.c_str() + at + 6, "%lf x %lf", &w, &h) == 2) return {w, h};
  }
  ADD_FAILURE() << "no page size from pdfinfo for " << pdf << " page " << page;
  return {0, 0};
}

Raster MutoolDraw(const std::string& pdf, uint32_t page, uint32_t dpi) {
  const std::string out = TempPath("mutool-page.pnm");
  Shell("mutool draw -q -r " + std::to_string(dpi) + " -c rgb -o '" + out + "' '" + pdf + "' " +
        std::to_string(page) + " 2>&1");
  const std::string pnm = ReadFile(out);
  Raster r;
  unsigned w = 0, h = 0, max = 0;
  int header = 0;
  // %n stores how many characters the header took and does not count in the result, so 3 means
  // that all the numbers were read.
  if (std::sscanf(pnm.c_str(), "P6 %u %u %u%n", &w, &h, &max, &header) != 3 || max != 255) {
    ADD_FAILURE() << "mutool draw wrote no 8-bit P6 file for " << pdf;
    return r;
  }
  // One whitespace byte parts the header from the samples. Widening w first keeps the product from
  // overflowing 32 bits.
  const size_t start = size_t(header) + 1, size = size_t(w) * h * 3;
  if (pnm.size() < start + size) {
    ADD_FAILURE() << "short P6 file from mutool draw";
    return r;
  }
  r.width = w;
  r.height = h;
  r.rgb.assign(pnm.begin() + long(start), pnm.begin() + long(start + size));
  return r;
}
