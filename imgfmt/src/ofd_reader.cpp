// The OFD reader: Document.xml's pages, each shown by its first background layer's JPEG image.
#include "conventions.h"

#include <tinyxml2.h>
#include <zip.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using namespace kximgfmt;

namespace {

// Sizes in an archive are the file's word: no entry is taken into memory
// beyond this, whatever its directory claims. The XML parts of a document
// are far smaller than its images: a few kilobytes of zip may inflate to a
// part that costs hundreds of megabytes to parse, even to probe a file.
constexpr zip_uint64_t kMaxEntryBytes = 256u << 20;
constexpr zip_uint64_t kMaxPartBytes = 16u << 20;

// The bytes of an entry found whatever its letter case; text gets a
// terminating zero. 0x2001 when it is missing, empty, too large or short.
int ReadEntry(zip_t* archive, const std::string& name, bool text, std::vector<char>* bytes) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(archive, name.c_str(), ZIP_FL_NOCASE, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
      st.size == 0 || st.size > (text ? kMaxPartBytes : kMaxEntryBytes))
    return KXIMGFMT_ERR_FAIL;
  zip_file_t* file = zip_fopen(archive, name.c_str(), ZIP_FL_NOCASE);
  if (file == nullptr) return KXIMGFMT_ERR_FAIL;
  int rc = KXBASE_ERR_OK;
  try {
    bytes->assign(st.size + (text ? 1 : 0), '\0');
  } catch (const std::bad_alloc&) {
    rc = KXBASE_ERR_OUTOFMEMORY;
  }
  if (rc == KXBASE_ERR_OK && zip_fread(file, bytes->data(), st.size) != zip_int64_t(st.size)) rc = KXIMGFMT_ERR_FAIL;
  zip_fclose(file);
  if (rc != KXBASE_ERR_OK) std::vector<char>().swap(*bytes);
  return rc;
}

bool EqualsIgnoringCase(const char* a, const char* b) { return EqualsIgnoringAsciiCase(std::string(a), b); }

// The first child of the name whose attribute equals the value, ASCII case
// ignored; children without the attribute are passed over.
const XMLElement* ChildWith(const XMLElement* parent, const char* name, const char* attribute, const char* value) {
  for (const XMLElement* e = parent->FirstChildElement(name); e != nullptr; e = e->NextSiblingElement(name)) {
    const char* v = e->Attribute(attribute);
    if (v != nullptr && EqualsIgnoringCase(v, value)) return e;
  }
  return nullptr;
}

// The resource named by the image object of the page's first background layer.
bool BackgroundResource(const char* content, std::string* resourceId) {
  XMLDocument doc;
  if (doc.Parse(content) != tinyxml2::XML_SUCCESS || doc.RootElement() == nullptr) return false;
  const XMLElement* body = doc.RootElement()->FirstChildElement("ofd:Content");
  const XMLElement* layer = body ? ChildWith(body, "ofd:Layer", "Type", "Background") : nullptr;
  const XMLElement* image = layer ? layer->FirstChildElement("ofd:ImageObject") : nullptr;
  const char* id = image ? image->Attribute("ResourceID") : nullptr;
  if (id == nullptr || *id == '\0') return false;
  *resourceId = id;
  return true;
}

// The document's media: each multimedia resource's ID and the text of its
// media file (empty when it names none), in document order.
using MediaList = std::vector<std::pair<std::string, std::string>>;

void ReadMediaList(const char* resources, MediaList* media) {
  XMLDocument doc;
  if (doc.Parse(resources) != tinyxml2::XML_SUCCESS || doc.RootElement() == nullptr) return;
  const XMLElement* list = doc.RootElement()->FirstChildElement("ofd:MultiMedias");
  for (const XMLElement* e = list ? list->FirstChildElement("ofd:MultiMedia") : nullptr; e != nullptr;
       e = e->NextSiblingElement("ofd:MultiMedia")) {
    const char* id = e->Attribute("ID");
    if (id == nullptr) continue;
    const XMLElement* file = e->FirstChildElement("ofd:MediaFile");
    const char* text = file ? file->GetText() : nullptr;
    media->emplace_back(id, text != nullptr ? text : "");
  }
}

// The media file of the first resource of that ID, ASCII case ignored.
bool MediaFileOf(const MediaList& media, const std::string& resourceId, std::string* mediaFile) {
  for (const auto& m : media)
    if (EqualsIgnoringAsciiCase(m.first, resourceId.c_str())) {
      if (m.second.empty()) return false;
      *mediaFile = m.second;
      return true;
    }
  return false;
}

}  // namespace

struct KxOfdReader_ {
  zip_t* archive = nullptr;
  std::vector<std::string> pages;  // each page's BaseLoc, in document order
  // The resource part, read once at the first page that needs it: it may be
  // large, and every page looks into it.
  bool mediaRead = false;
  MediaList media;

  ~KxOfdReader_() {
    if (archive != nullptr) zip_close(archive);  // only read: nothing is rewritten
  }

  int Open(const char* fileName);
  // The page's image: header only with info, else decoded into image.
  int DecodePage(uint32_t page, KxJpegLoadInfo* info, uint32_t imgType, uint32_t imgOrigin, KxImage* image);
};

int KxOfdReader_::Open(const char* fileName) {
  if (!FileExists(fileName)) return KXBASE_ERR_FILENOTEXIST;
  int error = 0;
  archive = zip_open(fileName, 0, &error);
  if (archive == nullptr) return KXBASE_ERR_FILEERROR;
  std::vector<char> text;
  const int rc = ReadEntry(archive, "Doc_0/Document.xml", true, &text);
  if (rc != KXBASE_ERR_OK) return rc;  // the destructor closes the archive
  // A document that does not parse has no pages, and is still a document.
  XMLDocument doc;
  if (doc.Parse(text.data()) != tinyxml2::XML_SUCCESS || doc.RootElement() == nullptr) return KXBASE_ERR_OK;
  const XMLElement* list = doc.RootElement()->FirstChildElement("ofd:Pages");
  for (const XMLElement* p = list ? list->FirstChildElement("ofd:Page") : nullptr; p != nullptr;
       p = p->NextSiblingElement("ofd:Page")) {
    if (const char* loc = p->Attribute("BaseLoc")) pages.emplace_back(loc);
  }
  return KXBASE_ERR_OK;
}

int KxOfdReader_::DecodePage(uint32_t page, KxJpegLoadInfo* info, uint32_t imgType, uint32_t imgOrigin,
                             KxImage* image) {
  std::vector<char> text;
  int rc = ReadEntry(archive, "Doc_0/" + pages[page], true, &text);
  if (rc != KXBASE_ERR_OK) return rc;
  std::string resourceId, mediaFile;
  if (!BackgroundResource(text.data(), &resourceId)) return KXIMGFMT_ERR_FAIL;
  if (!mediaRead) {
    if ((rc = ReadEntry(archive, "Doc_0/DocumentRes.xml", true, &text)) != KXBASE_ERR_OK) return rc;
    ReadMediaList(text.data(), &media);
    mediaRead = true;
  }
  if (!MediaFileOf(media, resourceId, &mediaFile)) return KXIMGFMT_ERR_FAIL;
  std::vector<char> jpeg;
  if ((rc = ReadEntry(archive, "Doc_0/Res/" + mediaFile, false, &jpeg)) != KXBASE_ERR_OK) return rc;
  KxBuffer wrapper = nullptr;
  if ((rc = KxBase_CreateBufferWithData(jpeg.data(), jpeg.size(), &wrapper)) != KXBASE_ERR_OK) return rc;
  rc = KxImgFmt_LoadJpegImageFromBuffer(wrapper, info, imgType, imgOrigin, image);
  KxBase_DestroyBuffer(wrapper);
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_OpenOfdReader(const char* fileName, KxOfdReader* reader) {
  if (fileName == nullptr || reader == nullptr) return KXBASE_ERR_INVALIDARG;
  auto r = std::make_unique<KxOfdReader_>();
  const int rc = r->Open(fileName);
  if (rc == KXBASE_ERR_OK) *reader = r.release();
  return rc;
}

extern "C" KXIMGFMT_API int KxImgFmt_CheckOfdFile(const char* fileName, int* isOfd) {
  if (fileName == nullptr || isOfd == nullptr) return KXBASE_ERR_INVALIDARG;
  KxOfdReader reader = nullptr;
  const int rc = KxImgFmt_OpenOfdReader(fileName, &reader);
  if (rc != KXBASE_ERR_OK) return rc;
  *isOfd = 1;
  return KxImgFmt_CloseOfdReader(reader);
}

extern "C" KXIMGFMT_API int KxImgFmt_GetOfdPageCount(KxOfdReader reader, uint32_t* count) {
  if (reader == nullptr || count == nullptr) return KXBASE_ERR_INVALIDARG;
  *count = uint32_t(reader->pages.size());
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_GetOfdPageInfo(KxOfdReader reader, uint32_t page, KxPdfPageInfo* info) {
  if (reader == nullptr || page >= reader->pages.size() || info == nullptr) return KXBASE_ERR_INVALIDARG;
  KxJpegLoadInfo jpeg{};
  const int rc = reader->DecodePage(page, &jpeg, 0, 0, nullptr);
  if (rc != KXBASE_ERR_OK) return rc;
  *info = KxPdfPageInfo{jpeg.width, jpeg.height, jpeg.numComponents * 8};
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_LoadImageFromOfdReader(KxOfdReader reader, uint32_t page, float /*xScale*/,
                                                            float /*yScale*/, uint32_t imgType, uint32_t imgOrigin,
                                                            KxImage* image) {
  if (reader == nullptr || imgOrigin > KXBASE_IMGORIGIN_BOTTOM || page >= reader->pages.size() || image == nullptr)
    return KXBASE_ERR_INVALIDARG;
  return reader->DecodePage(page, nullptr, imgType, imgOrigin, image);
}

extern "C" KXIMGFMT_API int KxImgFmt_CloseOfdReader(KxOfdReader reader) {
  if (reader == nullptr) return KXBASE_ERR_INVALIDARG;
  delete reader;
  return KXBASE_ERR_OK;
}

extern "C" KXIMGFMT_API int KxImgFmt_LoadOfdImage(const char* fileName, KxPdfPageInfo* info, uint32_t imgType,
                                                  uint32_t imgOrigin, KxImage* image) {
  if (fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  KxOfdReader reader = nullptr;
  int rc = KxImgFmt_OpenOfdReader(fileName, &reader);
  if (rc != KXBASE_ERR_OK) return rc;
  std::unique_ptr<KxOfdReader_> owned(reader);
  if (info != nullptr && (rc = KxImgFmt_GetOfdPageInfo(reader, 0, info)) != KXBASE_ERR_OK) return rc;
  if (image != nullptr) rc = KxImgFmt_LoadImageFromOfdReader(reader, 0, 1.0f, 1.0f, imgType, imgOrigin, image);
  return rc;
}
