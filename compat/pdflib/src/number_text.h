// Numbers as PDF writes them, whatever the process's locale.
#pragma once

#include <cstdint>
#include <string>

namespace pdflib {

// Up to four decimals, trailing zeros dropped: 595.44, 72, -0.5.
std::string PdfNumber(double value);
std::string PdfInteger(uint64_t value);

}  // namespace pdflib
