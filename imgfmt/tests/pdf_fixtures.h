// PDF files for the reader's tests, made by outside programs, and what
// outside programs say of PDF files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A three-page text PDF as pdftocairo writes it (fonts embedded).
std::string MakeCairoTextPdf(const std::string& name);
// An A4 page holding a JPEG, made by img2pdf.
std::string MakeImg2PdfA4(const std::string& name);
// A gradient page written by ImageMagick's PDF coder.
std::string MakeMagickPdf(const std::string& name);

// pdfinfo's page count, and page size in points of a page (from 1).
uint32_t PdfinfoPages(const std::string& pdf);
std::pair<double, double> PdfinfoPageSize(const std::string& pdf, uint32_t page);

// A page (from 1) as mutool draw renders it at that resolution: RGB rows.
struct Raster {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
};
Raster MutoolDraw(const std::string& pdf, uint32_t page, uint32_t dpi);
