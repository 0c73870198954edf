// Recognised pages as an OFD package: the page image as background, the words as invisible text.
#ifndef QUORBIT_OFD_WRITER_H
#define QUORBIT_OFD_WRITER_H

#include <string>
#include <vector>

#include "page_result.h"

namespace quorbit {

// Each page needs its picture (ocr_page::jpeg).
bool write_ofd(const std::vector<ocr_page>& pages, const std::string& file_name);

}  // namespace quorbit

#endif
