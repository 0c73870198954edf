// Recognised pages as an RTF document: a paragraph per line, a page break between pages.
#ifndef QUORBIT_RTF_WRITER_H
#define QUORBIT_RTF_WRITER_H

#include <string>
#include <vector>

#include "page_result.h"

namespace quorbit {

bool write_rtf(const std::vector<ocr_page>& pages, const std::string& file_name);

}  // namespace quorbit

#endif
