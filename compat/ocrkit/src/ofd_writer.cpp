// OFD package: the image writer's layout (image in the first Background layer) plus a Body layer of text.
#include "ofd_writer.h"

#include <tinyxml2.h>
#include <zip.h>

#include <charconv>
#include <ctime>
#include <list>
#include <random>

#include "utf8_text.h"

namespace quorbit {

namespace {

// Writes recognised pages as an OFD package, a zip of XML parts with one JPEG per page. write_ofd
// adds the parts in turn and takes each page's layers from content_xml, while package keeps the
// bytes until close writes the archive. Ids must be unique in the whole document: page n uses n *
// 10 + 1 to n * 10 + 5, the font's id lies above those of all pages, and text objects count up
// from there through next_id.
const char* const ofd_namespace = "http://www.ofdspec.org/2016";
constexpr double mm_per_inch = 25.4;
constexpr int fallback_dpi = 96;

// Numbers in the XML never follow the locale.
std::string number(double value) {
  char buf[64];
  // Fixed notation with six decimals: 25.4 becomes "25.400000", never an exponent.
  const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6).ptr;
  return std::string(buf, end);
}

std::string integer(unsigned value) { return std::to_string(value); }

// The last two numbers are width and height, not the right and bottom edges.
std::string box(double x, double y, double w, double h) {
  return number(x) + " " + number(y) + " " + number(w) + " " + number(h);
}

tinyxml2::XMLElement* root(tinyxml2::XMLDocument& doc, const char* name) {
  tinyxml2::XMLElement* e = doc.NewElement(name);
  // Declares the prefix that the "ofd:" names of all elements below rely on.
  e->SetAttribute("xmlns:ofd", ofd_namespace);
  doc.InsertEndChild(e);
  return e;
}

tinyxml2::XMLElement* child(tinyxml2::XMLElement* parent, const char* name, const char* text = nullptr) {
  tinyxml2::XMLElement* e = parent->InsertNewChildElement(name);
  if (text) e->SetText(text);
  return e;
}

std::string printed(const tinyxml2::XMLDocument& doc) {
  tinyxml2::XMLPrinter printer;
  doc.Print(&printer);
  // The text belongs to the printer, so it is copied into the returned string before the printer
  // goes.
  return printer.CStr();
}

std::string new_document_id() {
  std::random_device device;
  std::mt19937_64 gen((static_cast<uint64_t>(device()) << 32) ^ device());
  const char* digits = "0123456789abcdef";
  std::string id;
  // The low four bits of each draw pick one of the 16 digits.
  for (int i = 0; i < 32; ++i) id.push_back(digits[gen() & 15]);
  return id;
}

// The date type of the document information: year-month-day.
std::string creation_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

struct page_geometry {
  double mm_x;  // millimetres per pixel
  double mm_y;
  double width;
  double height;
};

page_geometry geometry_of(const ocr_page& page) {
  // Each axis falls back by itself when its resolution is not positive. At 300 dpi a width of 2480
  // pixels gives 2480 * 25.4 / 300, about 209.97 mm.
  const int x_dpi = page.x_dpi > 0 ? page.x_dpi : fallback_dpi;
  const int y_dpi = page.y_dpi > 0 ? page.y_dpi : fallback_dpi;
  page_geometry g{mm_per_inch / x_dpi, mm_per_inch / y_dpi, 0, 0};
  g.width = page.width * g.mm_x;
  g.height = page.height * g.mm_y;
  return g;
}

// Builds one page's Content.xml, with the image layer first and the text layer after it. next_id
// is passed by reference and runs on from page to page, so that no two text objects share an id.
std::string content_xml(const ocr_page& page, unsigned n, unsigned font_id, unsigned& next_id) {
  const page_geometry g = geometry_of(page);
  tinyxml2::XMLDocument doc;
  tinyxml2::XMLElement* p = root(doc, "ofd:Page");
  child(child(p, "ofd:Area"), "ofd:PhysicalBox", box(0, 0, g.width, g.height).c_str());
  tinyxml2::XMLElement* content = child(p, "ofd:Content");
  tinyxml2::XMLElement* background = child(content, "ofd:Layer");
  background->SetAttribute("ID", integer(n * 10 + 3).c_str());
  background->SetAttribute("Type", "Background");
  tinyxml2::XMLElement* image = child(background, "ofd:ImageObject");
  image->SetAttribute("ID", integer(n * 10 + 4).c_str());
  image->SetAttribute("Boundary", box(0, 0, g.width, g.height).c_str());
  // Must equal the id that write_ofd gives this page's image in DocumentRes.xml: for page 2 both
  // are 22.
  image->SetAttribute("ResourceID", integer(n * 10 + 2).c_str());
  // The image counts as a unit square, which this matrix stretches to the page's width and height.
  image->SetAttribute("CTM", (number(g.width) + " 0 0 " + number(g.height) + " 0 0").c_str());

  tinyxml2::XMLElement* body = child(content, "ofd:Layer");
  body->SetAttribute("ID", integer(n * 10 + 5).c_str());
  body->SetAttribute("Type", "Body");
  for (const ocr_line& line : page.lines) {
    for (const ocr_word& word : line.words) {
      const double w = (word.box.right - word.box.left) * g.mm_x;
      const double h = (word.box.bottom - word.box.top) * g.mm_y;
      // Skipped before an id is taken. Such a word would give an object without area or without
      // text.
      if (w <= 0 || h <= 0 || word.text.empty()) continue;
      tinyxml2::XMLElement* text = child(body, "ofd:TextObject");
      text->SetAttribute("ID", integer(next_id++).c_str());
      text->SetAttribute("Boundary", box(word.box.left * g.mm_x, word.box.top * g.mm_y, w, h).c_str());
      text->SetAttribute("Font", integer(font_id).c_str());
      text->SetAttribute("Size", number(h).c_str());
      // Searchable and selectable, but the page image is what shows.
      text->SetAttribute("Fill", "false");
      tinyxml2::XMLElement* code = child(text, "ofd:TextCode", word.text.c_str());
      code->SetAttribute("X", number(0).c_str());
      // Puts the baseline at 85% of the box height, measured from its top: 8.5 mm down in a 10 mm
      // box.
      code->SetAttribute("Y", number(h * 0.85).c_str());
      const std::size_t chars = character_count(word.text);
      if (chars > 1) {
        std::string delta;
        // Spreads the characters evenly, with one step fewer than there are characters. A word 12
        // mm wide with 4 characters gets three steps of 3 mm. The count is in characters, not
        // bytes, or Chinese words would get too many steps.
        for (std::size_t i = 1; i < chars; ++i) delta += (i > 1 ? " " : "") + number(w / chars);
        code->SetAttribute("DeltaX", delta.c_str());
      }
    }
  }
  return printed(doc);
}

// Owns the zip archive while it is filled. Unless close succeeds, the destructor discards the
// archive, so a package given up halfway is not written out.
class package {
 public:
  explicit package(const std::string& file_name) {
    int error = 0;
    zip_ = zip_open(file_name.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  }
  ~package() {
    if (zip_) zip_discard(zip_);
  }
  package(const package&) = delete;
  package& operator=(const package&) = delete;

  bool open() const { return zip_ != nullptr; }
  bool add_folder(const std::string& name) { return zip_dir_add(zip_, name.c_str(), ZIP_FL_ENC_UTF_8) >= 0; }
  bool add_file(const std::string& name, std::string bytes) {
    // libzip reads the buffer at close: it is kept here until then.
    parts_.push_back(std::move(bytes));
    // The final 0 tells libzip not to free the buffer, which stays owned by parts_.
    zip_source_t* source = zip_source_buffer(zip_, parts_.back().data(), parts_.back().size(), 0);
    if (!source) return false;
    if (zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      // libzip takes over the source only when the add succeeds, so it has to be freed here.
      zip_source_free(source);
      return false;
    }
    return true;
  }
  // A folder that cannot take the file shows only here.
  bool close() {
    // After a failed close libzip still holds the archive open, so zip_ is kept for the destructor
    // to discard. After a successful one the handle is gone and must be cleared.
    if (zip_close(zip_) != 0) return false;
    zip_ = nullptr;
    return true;
  }

 private:
  zip_t* zip_ = nullptr;
  // A list never moves its elements as it grows. In a vector, growth would move the strings, and
  // the bytes of short ones with them, while libzip still points at the old place.
  std::list<std::string> parts_;
};

}  // namespace

bool write_ofd(const std::vector<ocr_page>& pages, const std::string& file_name) {
  package zip(file_name);
  if (!zip.open()) return false;
  const unsigned count = static_cast<unsigned>(pages.size());
  // For two pages the page ids end at 15, the font gets 23 and the first text object 24.
  const unsigned font_id = count * 10 + 3;
  unsigned next_id = font_id + 1;

  tinyxml2::XMLDocument ofd;
  tinyxml2::XMLElement* top = root(ofd, "ofd:OFD");
  top->SetAttribute("DocType", "OFD");
  top->SetAttribute("Version", "1.0");
  tinyxml2::XMLElement* doc_body = child(top, "ofd:DocBody");
  // The document information comes first: the order of the standard's schema.
  tinyxml2::XMLElement* info = child(doc_body, "ofd:DocInfo");
  // Read once, so that both dates agree even when the call runs across midnight.
  const std::string date = creation_date();
  child(info, "ofd:DocID", new_document_id().c_str());
  child(info, "ofd:CreationDate", date.c_str());
  child(info, "ofd:ModDate", date.c_str());
  child(info, "ofd:Creator", "ofd");
  child(info, "ofd:CreatorVersion", "1.0.0");
  child(doc_body, "ofd:DocRoot", "Doc_0/Document.xml");

  tinyxml2::XMLDocument public_res;
  tinyxml2::XMLElement* res = root(public_res, "ofd:Res");
  res->SetAttribute("BaseLoc", "Res");
  tinyxml2::XMLElement* font = child(child(res, "ofd:Fonts"), "ofd:Font");
  font->SetAttribute("ID", integer(font_id).c_str());
  font->SetAttribute("FontName", "SimSun");
  font->SetAttribute("FamilyName", "SimSun");

  bool ok = zip.add_folder("Doc_0") && zip.add_folder("Doc_0/Pages") && zip.add_folder("Doc_0/Res") &&
            zip.add_file("OFD.xml", printed(ofd)) && zip.add_file("Doc_0/PublicRes.xml", printed(public_res));
  // This loop has to finish before Document.xml is built, because content_xml moves next_id on and
  // the highest id is stated there.
  for (unsigned n = 0; ok && n < count; ++n) {
    const std::string folder = "Doc_0/Pages/Page_" + integer(n);
    ok = zip.add_file("Doc_0/Res/image_" + integer(n) + ".jpg", pages[n].jpeg) && zip.add_folder(folder) &&
         zip.add_file(folder + "/Content.xml", content_xml(pages[n], n, font_id, next_id));
  }
  if (!ok) return false;

  tinyxml2::XMLDocument document;
  tinyxml2::XMLElement* d = root(document, "ofd:Document");
  tinyxml2::XMLElement* common = child(d, "ofd:CommonData");
  // next_id is the next free id, so the highest one used is one less; without any words that is
  // the font's.
  child(common, "ofd:MaxUnitID", integer(next_id - 1).c_str());
  // The document's default area is A4 in millimetres; each page states its own size in its
  // Content.xml.
  child(child(common, "ofd:PageArea"), "ofd:PhysicalBox", box(0, 0, 210, 297).c_str());
  child(common, "ofd:PublicRes", "PublicRes.xml");
  child(common, "ofd:DocumentRes", "DocumentRes.xml");
  tinyxml2::XMLElement* page_list = child(d, "ofd:Pages");
  tinyxml2::XMLDocument document_res;
  tinyxml2::XMLElement* dres = root(document_res, "ofd:Res");
  // The media file names below are relative to this folder, so "image_0.jpg" means
  // Doc_0/Res/image_0.jpg.
  dres->SetAttribute("BaseLoc", "Res");
  tinyxml2::XMLElement* media = child(dres, "ofd:MultiMedias");
  for (unsigned n = 0; n < count; ++n) {
    tinyxml2::XMLElement* page = child(page_list, "ofd:Page");
    page->SetAttribute("ID", integer(n * 10 + 1).c_str());
    page->SetAttribute("BaseLoc", ("Pages/Page_" + integer(n) + "/Content.xml").c_str());
    tinyxml2::XMLElement* m = child(media, "ofd:MultiMedia");
    m->SetAttribute("Type", "Image");
    m->SetAttribute("ID", integer(n * 10 + 2).c_str());
    child(m, "ofd:MediaFile", ("image_" + integer(n) + ".jpg").c_str());
  }
  // close comes last, as it is what writes the archive; if an add fails, it is not reached and the
  // destructor discards everything.
  return zip.add_file("Doc_0/Document.xml", printed(document)) &&
         zip.add_file("Doc_0/DocumentRes.xml", printed(document_res)) && zip.close();
}

}  // namespace quorbit
