// The PDF 1.4 serializer: header, image and page objects as they come, the
// document's structure at the end.
#include "pdf_file.h"

#include "number_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>

namespace pdflib {

namespace {

// Objects whose numbers are fixed because the page tree, the catalogue and
// the information dictionary are written last.
constexpr uint32_t kCatalog = 1;
constexpr uint32_t kPageTree = 2;
constexpr uint32_t kInfo = 3;
constexpr uint32_t kFirstFree = 4;
constexpr uint64_t kMaxOffset = 9999999999ull;  // ten digits of the xref table

std::string Ref(uint32_t object) { return PdfInteger(object) + " 0 R"; }

}  // namespace

PdfFile::~PdfFile() { Abandon(); }

bool PdfFile::Create(const std::string& utf8Name) {
  // The document is written under a hidden name of the same folder and takes
  // its own name only when finished: a failed document leaves no partial
  // file, and a file that was there stays as it was.
  // A device, a pipe or a link is written in place: renaming onto it would
  // replace the node itself.
  struct stat st {};
  if (::lstat(utf8Name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    file_ = std::fopen(utf8Name.c_str(), "wb");
    if (file_ == nullptr) return false;
  }
  const size_t slash = utf8Name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : utf8Name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? utf8Name : utf8Name.substr(slash + 1);
  std::mt19937_64 random(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         uint64_t(uintptr_t(this)));
  for (int attempt = 0; attempt < 8 && file_ == nullptr; ++attempt) {
    const std::string temp = folder + "." + base + "." + std::to_string(random() % 1000000000000ull) + ".part";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    temp_ = temp;
    target_ = utf8Name;
  }
  if (file_ == nullptr) return false;
  offsets_.assign(kFirstFree, 0);
  // The binary comment line marks the file as binary for transfer programs.
  Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  return true;
}

uint32_t PdfFile::BeginObject() {
  offsets_.push_back(offset_);
  const uint32_t object = uint32_t(offsets_.size() - 1);
  Write(PdfInteger(object) + " 0 obj\n");
  return object;
}

uint32_t PdfFile::AddJpeg(const JpegHeader& h, const uint8_t* data, size_t size) {
  const uint32_t object = BeginObject();
  Write("<< /Type /XObject /Subtype /Image /Width " + PdfInteger(h.width) + " /Height " + PdfInteger(h.height) +
        " /ColorSpace " + (h.components == 1 ? "/DeviceGray" : "/DeviceRGB") +
        " /BitsPerComponent 8 /Filter /DCTDecode /Length " + PdfInteger(size) + " >>\nstream\n");
  WriteBytes(data, size);
  Write("\nendstream\nendobj\n");
  return object;
}

void PdfFile::AddPage(double width, double height, const std::string& content, const std::vector<PageImage>& images) {
  const uint32_t contents = BeginObject();
  Write("<< /Length " + PdfInteger(content.size()) + " >>\nstream\n" + content + "endstream\nendobj\n");
  std::string xobjects;
  for (const PageImage& image : images)
    xobjects += " /Im" + PdfInteger(uint64_t(image.handle)) + " " + Ref(image.object);
  pages_.push_back(BeginObject());
  Write("<< /Type /Page /Parent " + Ref(kPageTree) + " /MediaBox [0 0 " + PdfNumber(width) + " " +
        PdfNumber(height) + "] /Resources << /ProcSet [/PDF /ImageB /ImageC] /XObject <<" + xobjects +
        " >> >> /Contents " + Ref(contents) + " >>\nendobj\n");
}

bool PdfFile::Finish() {
  offsets_[kPageTree] = offset_;
  Write(PdfInteger(kPageTree) + " 0 obj\n<< /Type /Pages /Count " + PdfInteger(pages_.size()) + " /Kids [");
  for (size_t i = 0; i < pages_.size(); ++i) Write((i % 8 == 0 ? "\n" : " ") + Ref(pages_[i]));
  Write(" ] >>\nendobj\n");
  offsets_[kCatalog] = offset_;
  Write(PdfInteger(kCatalog) + " 0 obj\n<< /Type /Catalog /Pages " + Ref(kPageTree) + " >>\nendobj\n");
  offsets_[kInfo] = offset_;
  Write(PdfInteger(kInfo) + " 0 obj\n<< /Producer (DornellScan) >>\nendobj\n");
  const uint64_t xref = offset_;
  Write("xref\n0 " + PdfInteger(offsets_.size()) + "\n0000000000 65535 f \n");
  for (size_t i = 1; i < offsets_.size(); ++i) {
    if (offsets_[i] > kMaxOffset) failed_ = true;
    std::string digits = PdfInteger(offsets_[i]);
    Write(std::string(digits.size() < 10 ? 10 - digits.size() : 0, '0') + digits + " 00000 n \n");
  }
  Write("trailer\n<< /Size " + PdfInteger(offsets_.size()) + " /Root " + Ref(kCatalog) + " /Info " + Ref(kInfo) +
        " >>\nstartxref\n" + PdfInteger(xref) + "\n%%EOF\n");
  if (std::fflush(file_) != 0) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (!temp_.empty()) {
    if (!failed_ && std::rename(temp_.c_str(), target_.c_str()) != 0) failed_ = true;
    if (failed_) ::unlink(temp_.c_str());
  }
  temp_.clear();
  return !failed_;
}

void PdfFile::Abandon() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

void PdfFile::Write(const std::string& text) { WriteBytes(text.data(), text.size()); }

void PdfFile::WriteBytes(const void* data, size_t size) {
  if (file_ == nullptr || failed_) {
    failed_ = true;
    return;
  }
  if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
  offset_ += size;
}

}  // namespace pdflib
