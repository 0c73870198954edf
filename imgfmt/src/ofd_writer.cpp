// The OFD writer: page images and parts wait in temporary files until libzip writes the package.
#include "conventions.h"
#include "jpeg_origin.h"
#include "ofd_parts.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace kximgfmt;

namespace {

// A resolution of 0 (files that carry none) counts as the usual screen one,
// so that a page keeps a finite size.
constexpr uint32_t kNoResolutionDpi = 96;

bool TempName(std::string* name) {
  char buf[256];
  if (KxBase_GetTmpFileName(nullptr, buf, sizeof buf) != KXBASE_ERR_OK) return false;
  *name = buf;
  return true;
}

// The bytes of a page image into its temporary file.
int WriteWholeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(name.c_str(), "wb"));
  if (!file) return KXIMGFMT_ERR_FAIL;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  return written && std::fclose(file.release()) == 0 ? KXBASE_ERR_OK : KXIMGFMT_ERR_FAIL;
}

// The zip library reports a missing folder only when the archive is
// written: whether the file can be created is seen at the open instead,
// without disturbing a file that is there already.
bool CanCreate(const char* fileName) {
  const bool existed = FileExists(fileName);
  const int fd = ::open(fileName, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  if (!existed) ::unlink(fileName);
  return true;
}

// The creation date as the date type of the document information wants it.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[256];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

}  // namespace

struct KxOfdImageWriterImpl {
  ~KxOfdImageWriterImpl();

  int Open(const char* fileName);
  int SaveJpegImage(KxImage image, const KxJpegSaveInfo* info);
  int Close();

 private:
  int AddPart(const std::string& entry, const tinyxml2::XMLDocument& doc);
  int AddFile(const std::string& entry, const std::string& tempFile, zip_flags_t flags);
  void DeleteTempFiles();

  zip_t* archive_ = nullptr;
  std::vector<std::string> tempFiles_;
  uint32_t pageCount_ = 0;
};

KxOfdImageWriterImpl::~KxOfdImageWriterImpl() {
  if (archive_ != nullptr) zip_discard(archive_);
  DeleteTempFiles();
}

void KxOfdImageWriterImpl::DeleteTempFiles() {
  for (const std::string& name : tempFiles_) KxBase_DeleteFile(name.c_str());
  tempFiles_.clear();
}

int KxOfdImageWriterImpl::Open(const char* fileName) {
  int error = 0;
  if (CanCreate(fileName)) archive_ = zip_open(fileName, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive_ == nullptr) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "KxOfdImageWriterImpl::Open: zip_open fail, %s", fileName);
    return KXBASE_ERR_ACCESSDENIED;
  }
  zip_dir_add(archive_, "Doc_0", 0);
  zip_dir_add(archive_, "Doc_0/Pages", 0);
  zip_dir_add(archive_, "Doc_0/Res", 0);

  int rc = KXIMGFMT_ERR_FAIL;
  char uuid[128];
  if (KxBase_GetUuid(uuid, sizeof uuid) == KXBASE_ERR_OK) {
    tinyxml2::XMLDocument root;
    BuildOfdRoot(&root, uuid, Today());
    rc = AddPart("OFD.xml", root);
  }
  if (rc == KXBASE_ERR_OK) {
    tinyxml2::XMLDocument publicRes;
    BuildPublicRes(&publicRes);
    rc = AddPart("Doc_0/PublicRes.xml", publicRes);
  }
  if (rc != KXBASE_ERR_OK) {
    if (zip_close(archive_) != 0) zip_discard(archive_);
    archive_ = nullptr;
    DeleteTempFiles();
  }
  return rc;
}

int KxOfdImageWriterImpl::AddFile(const std::string& entry, const std::string& tempFile, zip_flags_t flags) {
  zip_source_t* source = zip_source_file(archive_, tempFile.c_str(), 0, 0);
  if (source == nullptr) {
    KxBase_DeleteFile(tempFile.c_str());
    return KXIMGFMT_ERR_FAIL;
  }
  if (zip_file_add(archive_, entry.c_str(), source, flags) < 0) {
    zip_source_free(source);
    KxBase_DeleteFile(tempFile.c_str());
    return KXIMGFMT_ERR_FAIL;
  }
  tempFiles_.push_back(tempFile);
  return KXBASE_ERR_OK;
}

int KxOfdImageWriterImpl::AddPart(const std::string& entry, const tinyxml2::XMLDocument& doc) {
  std::string temp;
  if (!TempName(&temp)) return KXIMGFMT_ERR_FAIL;
  // SaveFile is not const in tinyxml2; printing does not change the tree.
  if (const_cast<tinyxml2::XMLDocument&>(doc).SaveFile(temp.c_str(), false) != tinyxml2::XML_SUCCESS) {
    KxBase_DeleteFile(temp.c_str());
    return KXIMGFMT_ERR_FAIL;
  }
  return AddFile(entry, temp, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
}

int KxOfdImageWriterImpl::SaveJpegImage(KxImage image, const KxJpegSaveInfo* info) {
  const uint32_t n = pageCount_;
  const std::string page = std::to_string(n);
  std::string temp;
  if (!TempName(&temp)) return KXIMGFMT_ERR_FAIL;
  // An image loaded from a JPEG file and unchanged goes in as that file's bytes.
  std::vector<uint8_t> unchanged;
  int rc = UnchangedJpegBytes(image, info, &unchanged) ? WriteWholeFile(temp, unchanged)
                                                       : KxImgFmt_SaveJpegImage(image, info, temp.c_str());
  if (rc != KXBASE_ERR_OK) {
    KxBase_DeleteFile(temp.c_str());
    return rc;
  }
  if ((rc = AddFile("Doc_0/Res/image_" + page + ".jpg", temp, ZIP_FL_OVERWRITE)) != KXBASE_ERR_OK) return rc;

  uint32_t xDpi = 0, yDpi = 0;
  PageDpi(image, info, &xDpi, &yDpi);
  if (xDpi == 0) xDpi = kNoResolutionDpi;
  if (yDpi == 0) yDpi = kNoResolutionDpi;
  KxImageInfo ii{};
  KxBase_GetImageInfo(image, &ii);

  const std::string folder = "Doc_0/Pages/Page_" + page;
  zip_dir_add(archive_, folder.c_str(), 0);
  tinyxml2::XMLDocument content;
  BuildPageContent(&content, n, MillimetresOf(ii.width, xDpi), MillimetresOf(ii.height, yDpi));
  rc = AddPart(folder + "/Content.xml", content);
  ++pageCount_;  // the image is in the package: the page is listed whatever its content gave
  return rc;
}

int KxOfdImageWriterImpl::Close() {
  tinyxml2::XMLDocument document, documentRes;
  BuildDocument(&document, pageCount_);
  BuildDocumentRes(&documentRes, pageCount_);
  int rc = AddPart("Doc_0/Document.xml", document);
  const int res = AddPart("Doc_0/DocumentRes.xml", documentRes);
  if (rc == KXBASE_ERR_OK) rc = res;
  // The package is written only now; a failure here leaves no file behind.
  if (zip_close(archive_) != 0) {
    zip_discard(archive_);
    rc = KXIMGFMT_ERR_FAIL;
  }
  archive_ = nullptr;
  DeleteTempFiles();
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_OpenOfdImageWriter(const char* fileName, KxOfdImageWriter* writer) {
  if (fileName == nullptr || writer == nullptr) return KXBASE_ERR_INVALIDARG;
  auto w = std::make_unique<KxOfdImageWriterImpl>();
  const int rc = w->Open(fileName);
  if (rc == KXBASE_ERR_OK) *writer = w.release();
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_SaveJpegImageToOfdImageWriter(KxOfdImageWriter writer, KxImage image,
                                                                   const KxJpegSaveInfo* info) {
  if (writer == nullptr) return KXBASE_ERR_INVALIDARG;
  return writer->SaveJpegImage(image, info);
}

extern "C" KXIMGFMT_API int KxImgFmt_CloseOfdImageWriter(KxOfdImageWriter writer) {
  if (writer == nullptr) return KXBASE_ERR_INVALIDARG;
  // Nothing is left to retry once the archive is closed or discarded.
  std::unique_ptr<KxOfdImageWriterImpl> owned(writer);
  return owned->Close();
}

extern "C" KXIMGFMT_API int KxImgFmt_SaveOfdJpegImage(KxImage image, const KxJpegSaveInfo* info,
                                                      const char* fileName) {
  if (fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  // A null image is refused before the target is created or replaced.
  if (image == nullptr) return KXBASE_ERR_INVALIDARG;
  KxOfdImageWriter writer = nullptr;
  int rc = KxImgFmt_OpenOfdImageWriter(fileName, &writer);
  if (rc != KXBASE_ERR_OK) return rc;
  rc = KxImgFmt_SaveJpegImageToOfdImageWriter(writer, image, info);
  const int closed = KxImgFmt_CloseOfdImageWriter(writer);
  return rc != KXBASE_ERR_OK ? rc : closed;
}
