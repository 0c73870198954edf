// The state behind a PDF handle: the error frame, the parameters, the
// virtual files, the document being written and its open page.
#pragma once

#include "pdf_file.h"
#include "pdflib.h"

#include <memory>
#include <string>
#include <vector>

namespace pdflib {

// How an operation ended: done, refused on its input (answered by -1 or an
// exception as the error policy says), or an exception in any case.
enum class Fault { kNone, kRefused, kRaise };

enum class Scope { kObject, kDocument, kPage };

struct VirtualFile {
  std::string name;
  const uint8_t* data;
  size_t size;
};

struct LoadedImage {
  uint32_t object;
  double width;  // natural size in points
  double height;
  bool open;
};

}  // namespace pdflib

struct PDF_s {
  pdf_jmpbuf frame;
  bool armed = false;
  bool raised = false;
  // An exception found no frame, or a write failed: only PDF_delete is of use.
  bool failed = false;
  bool returnErrors = false;
  pdflib::Scope scope = pdflib::Scope::kObject;
  std::unique_ptr<pdflib::PdfFile> file;
  std::vector<pdflib::VirtualFile> virtualFiles;
  std::vector<pdflib::LoadedImage> images;
  double pageWidth = 0;
  double pageHeight = 0;
  std::string pageContent;
  std::vector<pdflib::PageImage> pageImages;
};

namespace pdflib {

Fault SetParameter(PDF* p, const char* key, const char* value);
Fault BeginDocument(PDF* p, const char* name, int len, const char* options);
Fault EndDocument(PDF* p, const char* options);
Fault CreateVirtualFile(PDF* p, const char* name, int len, const void* data, size_t size, const char* options);
int DeleteVirtualFile(PDF* p, const char* name, int len);
Fault LoadImage(PDF* p, const char* type, const char* name, int len, const char* options, int* handle);
Fault CloseImage(PDF* p, int handle);
Fault BeginPage(PDF* p, double width, double height, const char* options);
Fault EndPage(PDF* p, const char* options);
Fault FitImage(PDF* p, int handle, double x, double y, const char* options);

}  // namespace pdflib
