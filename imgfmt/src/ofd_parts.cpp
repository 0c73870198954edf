// Builds the XML parts of an OFD package: root, resources, document, page content.
#include "ofd_parts.h"

#include <charconv>

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace kximgfmt {
namespace {

// Builds each OFD part as an element tree in the caller's empty document, appending in call order,
// which is the order in the file. Parts refer to each other by number: zero-based page n owns
// n*10+1 for the page, +2 for its image resource, +3 for the layer and +4 for the image object.
// Changing this scheme or a path in one builder means changing it in the others and in the writer
// that names the entries.
XMLElement* Child(XMLElement* parent, const char* name) {
  XMLElement* e = parent->GetDocument()->NewElement(name);
  parent->InsertEndChild(e);
  return e;
}

XMLElement* TextChild(XMLElement* parent, const char* name, const std::string& text) {
  XMLElement* e = Child(parent, name);
  e->SetText(text.c_str());
  return e;
}

XMLElement* Root(XMLDocument* doc, const char* name) {
  XMLElement* root = doc->NewElement(name);
  doc->InsertEndChild(root);
  root->SetAttribute("xmlns:ofd", kOfdNamespace);
  return root;
}

// Origin, then width and height: 210 by 297 gives "0.000000 0.000000 210.000000 297.000000".
std::string Box(float w, float h) { return "0.000000 0.000000 " + FixedText(w) + " " + FixedText(h); }

// Identifiers and numbers inside names: decimal without leading zeros.
std::string Id(uint32_t value) { return std::to_string(value); }

}  // namespace

std::string FixedText(double value) {
  char buf[64];
  // to_chars ignores the locale and writes no terminating zero, so the string is cut at the
  // returned end.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  return std::string(buf, r.ptr);
}

// The resolution must not be 0; the OFD writer substitutes 96 first. 300 pixels at 96 dpi give 300
// * 25.4 / 96 = 79.375 mm.
float MillimetresOf(uint32_t pixels, uint32_t dpi) {
  const float mmPerInch = 25.4f;
  return static_cast<float>(pixels) * mmPerInch / static_cast<float>(dpi);
}

void BuildOfdRoot(XMLDocument* doc, const std::string& docId, const std::string& date) {
  XMLElement* ofd = Root(doc, "ofd:OFD");
  ofd->SetAttribute("DocType", "OFD");
  ofd->SetAttribute("Version", "1.0");
  XMLElement* body = Child(ofd, "ofd:DocBody");
  // The document information comes first and the dates are dates: the
  // order and the types OFD readers validate against.
  XMLElement* info = Child(body, "ofd:DocInfo");
  TextChild(info, "ofd:DocID", docId);
  TextChild(info, "ofd:CreationDate", date);
  TextChild(info, "ofd:ModDate", date);
  TextChild(info, "ofd:Creator", "ofd");
  TextChild(info, "ofd:CreatorVersion", "1.0.0");
  TextChild(body, "ofd:DocRoot", "Doc_0/Document.xml");
}

void BuildPublicRes(XMLDocument* doc) {
  // No fonts are used, and a font list must not be empty: the part lists none.
  Root(doc, "ofd:Res")->SetAttribute("BaseLoc", "Res");
}

void BuildPageContent(XMLDocument* doc, uint32_t page, float widthMm, float heightMm) {
  XMLElement* root = Root(doc, "ofd:Page");
  TextChild(Child(root, "ofd:Area"), "ofd:PhysicalBox", Box(widthMm, heightMm));
  XMLElement* layer = Child(Child(root, "ofd:Content"), "ofd:Layer");
  layer->SetAttribute("ID", Id(page * 10 + 3).c_str());
  layer->SetAttribute("Type", "Background");
  XMLElement* image = Child(layer, "ofd:ImageObject");
  image->SetAttribute("ID", Id(page * 10 + 4).c_str());
  image->SetAttribute("Boundary", Box(widthMm, heightMm).c_str());
  // Must equal the ID that BuildDocumentRes gives this page's image: page 2 refers to 22.
  image->SetAttribute("ResourceID", Id(page * 10 + 2).c_str());
  // Scales the image's unit square to the full page, in millimetres.
  image->SetAttribute("CTM", (FixedText(widthMm) + " 0 0 " + FixedText(heightMm) + " 0 0").c_str());
}

void BuildDocument(XMLDocument* doc, uint32_t pageCount) {
  XMLElement* root = Root(doc, "ofd:Document");
  XMLElement* common = Child(root, "ofd:CommonData");
  // Stays above every ID in use: three pages give 32, while the last page's image object has 24.
  TextChild(common, "ofd:MaxUnitID", Id(pageCount * 10 + 2));
  // A4 as the document's default area; each page's content states its own size.
  TextChild(Child(common, "ofd:PageArea"), "ofd:PhysicalBox", Box(210.0f, 297.0f));
  TextChild(common, "ofd:PublicRes", "PublicRes.xml");
  TextChild(common, "ofd:DocumentRes", "DocumentRes.xml");
  XMLElement* pages = Child(root, "ofd:Pages");
  for (uint32_t n = 0; n < pageCount; ++n) {
    XMLElement* page = Child(pages, "ofd:Page");
    page->SetAttribute("ID", Id(n * 10 + 1).c_str());
    // Relative to Doc_0, where the writer stores the page content under the same number.
    page->SetAttribute("BaseLoc", ("Pages/Page_" + Id(n) + "/Content.xml").c_str());
  }
}

void BuildDocumentRes(XMLDocument* doc, uint32_t pageCount) {
  XMLElement* root = Root(doc, "ofd:Res");
  root->SetAttribute("BaseLoc", "Res");
  XMLElement* media = Child(root, "ofd:MultiMedias");
  for (uint32_t n = 0; n < pageCount; ++n) {
    XMLElement* m = Child(media, "ofd:MultiMedia");
    m->SetAttribute("Type", "Image");
    m->SetAttribute("ID", Id(n * 10 + 2).c_str());
    // Resolved under BaseLoc, so page 0's image is the package entry Doc_0/Res/image_0.jpg.
    TextChild(m, "ofd:MediaFile", "image_" + Id(n) + ".jpg");
  }
}

}  // namespace kximgfmt
