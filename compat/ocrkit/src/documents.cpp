// Output kinds: text and PDF through Tesseract's renderers, RTF, XLS and OFD from page results.
#include "documents.h"

#include <tesseract/renderer.h>

#include <memory>

#include "QuorbitOCRdetect.h"
#include "ofd_writer.h"
#include "output_file.h"
#include "page_reader.h"
#include "rtf_writer.h"
#include "xls_writer.h"

namespace quorbit {

namespace {

// Recognises a list of images into one output document, in one of two ways chosen by the kind. PDF
// and text go page by page through a Tesseract renderer that writes as it goes, while RTF, XLS and
// OFD collect all page results first and then call their writer. Both ways use the session's text
// instance, stop at the first page that fails, and commit the output file only after the writing
// has succeeded.
int rendered(kit_session& session, const std::vector<std::string>& inputs, const std::string& output,
             int kind) {
  const bool pdf = kind == QUORBIT_KIND_PDF;
  // Tesseract's renderers take a name without extension and add their own, so the extension given
  // here must match the renderer made below.
  output_file file(output, pdf ? ".pdf" : ".txt");
  std::unique_ptr<tesseract::TessResultRenderer> renderer;
  if (pdf)
    renderer = std::make_unique<tesseract::TessPDFRenderer>(file.base().c_str(), session.data_folder.c_str(),
                                                            false);
  else
    renderer = std::make_unique<tesseract::TessTextRenderer>(file.base().c_str());
  tesseract::TessBaseAPI* api = text_api(session);
  if (!api) return QUORBIT_ERR_RECOGNISE;
  if (!renderer->happy() || !renderer->BeginDocument("")) return QUORBIT_ERR_WRITE;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    pix_ptr pix = read_image(inputs[i]);
    if (!pix) return QUORBIT_ERR_IMAGE;
    // The null and 0 mean no retry configuration and no time limit for the page.
    if (!api->ProcessPage(pix.get(), static_cast<int>(i), inputs[i].c_str(), nullptr, 0,
                                  renderer.get()))
      return QUORBIT_ERR_RECOGNISE;
  }
  const bool ended = renderer->EndDocument() && renderer->happy();
  // This must come before the commit, since the renderer may still hold unwritten bytes in its
  // stream buffer until it is destroyed.
  renderer.reset();  // closes the file
  if (!ended) return QUORBIT_ERR_WRITE;
  return file.commit() ? 0 : QUORBIT_ERR_WRITE;
}

int from_pages(kit_session& session, const std::vector<std::string>& inputs, const std::string& output,
               int kind) {
  tesseract::TessBaseAPI* api = text_api(session);
  if (!api) return QUORBIT_ERR_RECOGNISE;
  std::vector<ocr_page> pages(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // The flag is true for OFD alone, whose writer also puts each page's JPEG into the package.
    const int code = recognise_page(*api, inputs[i], kind == QUORBIT_KIND_OFD, pages[i]);
    if (code != 0) return code;
  }
  // Made only after every page was recognised, so an unreadable image ends the call before any
  // output is begun.
  output_file file(output, {});
  bool written = false;
  if (kind == QUORBIT_KIND_RTF)
    written = write_rtf(pages, file.part());
  else if (kind == QUORBIT_KIND_XLS)
    written = write_xls(pages, file.part());
  else
    written = write_ofd(pages, file.part());
  return written && file.commit() ? 0 : QUORBIT_ERR_WRITE;
}

}  // namespace

int recognise_into_document(kit_session& session, const std::vector<std::string>& inputs,
                            const std::string& output, int kind) {
  if (inputs.empty()) return QUORBIT_ERR_ARGUMENT;
  switch (kind) {
    case QUORBIT_KIND_PDF:
    case QUORBIT_KIND_TXT:
      return rendered(session, inputs, output, kind);
    case QUORBIT_KIND_RTF:
    case QUORBIT_KIND_XLS:
    case QUORBIT_KIND_OFD:
      return from_pages(session, inputs, output, kind);
    default:
      return QUORBIT_ERR_ARGUMENT;
  }
}

}  // namespace quorbit
