// A PDF 1.4 file written front to back: each object goes to disk when it is
// made; only the object offsets and the page list stay in memory until the
// cross-reference table is written at the end.
#pragma once

#include "jpeg_header.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pdflib {

// An image drawn on a page: its resource name and object.
struct PageImage {
  int handle;
  uint32_t object;
};

class PdfFile {
 public:
  PdfFile() = default;
  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  // Creates the file (under a temporary name beside it until Finish) and
  // writes the header; false when it cannot be created.
  bool Create(const std::string& utf8Name);
  // The JPEG as an image object, its bytes unchanged; its object number.
  uint32_t AddJpeg(const JpegHeader& header, const uint8_t* data, size_t size);
  // The page's content stream and page object.
  void AddPage(double width, double height, const std::string& content, const std::vector<PageImage>& images);
  // Page tree, catalogue, information, cross-reference table and trailer;
  // then the file is closed and takes its name. False when any write of the
  // file failed; the file is gone then.
  bool Finish();
  // Closes and removes the unfinished file.
  void Abandon();
  // A write failed: the file cannot be finished.
  bool Failed() const { return failed_; }

 private:
  uint32_t BeginObject();
  void Write(const std::string& text);
  void WriteBytes(const void* data, size_t size);

  FILE* file_ = nullptr;
  std::string target_;
  std::string temp_;
  uint64_t offset_ = 0;
  std::vector<uint64_t> offsets_;  // by object number; 0 is the free head
  std::vector<uint32_t> pages_;
  bool failed_ = false;
};

}  // namespace pdflib
