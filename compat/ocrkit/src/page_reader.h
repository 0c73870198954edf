// Reading image files and recognising them into page results.
#ifndef QUORBIT_PAGE_READER_H
#define QUORBIT_PAGE_READER_H

#include <leptonica/allheaders.h>

#include <memory>
#include <string>

#include "page_result.h"

namespace tesseract {
class TessBaseAPI;
}

namespace quorbit {

struct pix_deleter {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using pix_ptr = std::unique_ptr<Pix, pix_deleter>;

// Null when the file cannot be read as an image.
pix_ptr read_image(const std::string& file_name);

// Recognises the image; with_picture also keeps it as JPEG (the file's own
// bytes when it is a JPEG). 0 or a QUORBIT_ERR_* code.
int recognise_page(tesseract::TessBaseAPI& api, const std::string& file_name, bool with_picture,
                   ocr_page& page);

}  // namespace quorbit

#endif
