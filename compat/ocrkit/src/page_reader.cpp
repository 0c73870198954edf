// Recognising one image file into lines and words with their boxes.
#include "page_reader.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <fstream>
#include <iterator>

#include "QuorbitOCRdetect.h"

namespace quorbit {

namespace {

// Decodes an image file with Leptonica and hands the pixels to Tesseract, collecting the result in
// an ocr_page. One decoded Pix serves the page size, the resolution, the optional JPEG copy and
// the recognition. The engine object comes from the caller, ready to recognise. Words are then
// walked in reading order, and each is stored under the text line opened last. Tesseract hands out
// text allocated with new[], which this deleter releases.
struct text_deleter {
  void operator()(char* text) const { delete[] text; }
};
using tess_text = std::unique_ptr<char[], text_deleter>;

std::string without_line_end(const char* text) {
  std::string out = text ? text : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

bool read_file(const std::string& file_name, std::string& bytes) {
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool is_jpeg(const std::string& bytes) {
  return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// JPEG holds 8-bit gray or colour: lower depths and palettes are widened first.
bool encode_jpeg(Pix* pix, std::string& jpeg) {
  // pixClone only adds a reference, so flat owns one reference in both cases and the caller's pix
  // stays usable.
  pix_ptr flat(pixGetColormap(pix) ? pixRemoveColormap(pix, REMOVE_CMAP_BASED_ON_SRC)
                                   : pixClone(pix));
  if (flat && pixGetDepth(flat.get()) < 8) flat.reset(pixConvertTo8(flat.get(), 0));
  // What is left here is a depth such as 16 bits, which becomes 32-bit colour.
  if (flat && pixGetDepth(flat.get()) != 8 && pixGetDepth(flat.get()) != 32)
    flat.reset(pixConvertTo32(flat.get()));
  if (!flat) return false;
  l_uint8* data = nullptr;
  size_t size = 0;
  if (pixWriteMemJpeg(&data, &size, flat.get(), 80, 0) != 0 || !data) return false;
  jpeg.assign(reinterpret_cast<const char*>(data), size);
  lept_free(data);
  return true;
}

}  // namespace

pix_ptr read_image(const std::string& file_name) { return pix_ptr(pixRead(file_name.c_str())); }

int recognise_page(tesseract::TessBaseAPI& api, const std::string& file_name, bool with_picture,
                   ocr_page& page) {
  pix_ptr pix = read_image(file_name);
  if (!pix) return QUORBIT_ERR_IMAGE;
  page.width = static_cast<int>(pixGetWidth(pix.get()));
  page.height = static_cast<int>(pixGetHeight(pix.get()));
  page.x_dpi = pixGetXRes(pix.get());
  page.y_dpi = pixGetYRes(pix.get());
  if (with_picture) {
    std::string bytes;
    // A JPEG input keeps its own bytes, which spares it a second lossy compression; other formats
    // are encoded from the pixels.
    if (read_file(file_name, bytes) && is_jpeg(bytes))
      page.jpeg = std::move(bytes);
    else if (!encode_jpeg(pix.get(), page.jpeg))
      return QUORBIT_ERR_IMAGE;
  }
  api.SetInputName(file_name.c_str());
  api.SetImage(pix.get());
  if (api.Recognize(nullptr) != 0) return QUORBIT_ERR_RECOGNISE;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return 0;  // a page without text
  it->Begin();
  do {
    tess_text word(it->GetUTF8Text(tesseract::RIL_WORD));
    // In a do-while, continue jumps to the condition, so the iterator still moves on.
    if (!word) continue;
    // The empty test opens a line for the first stored word in any case, so lines.back() below
    // exists.
    if (page.lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
      tess_text line(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      page.lines.push_back({without_line_end(line.get()), {}});
    }
    ocr_word w;
    w.text = word.get();
    it->BoundingBox(tesseract::RIL_WORD, &w.box.left, &w.box.top, &w.box.right, &w.box.bottom);
    page.lines.back().words.push_back(std::move(w));
  } while (it->Next(tesseract::RIL_WORD));
  return 0;
}

}  // namespace quorbit
