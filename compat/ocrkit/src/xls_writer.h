// Recognised pages as a BIFF8 (Excel 97) workbook: a sheet per page, a row per line.
#ifndef QUORBIT_XLS_WRITER_H
#define QUORBIT_XLS_WRITER_H

#include <string>
#include <vector>

#include "page_result.h"

namespace quorbit {

// A line is split into cells where its words stand far apart (a gap wider
// than twice the line's height), as columns of a table do.
std::vector<std::string> line_cells(const ocr_line& line);

bool write_xls(const std::vector<ocr_page>& pages, const std::string& file_name);

}  // namespace quorbit

#endif
