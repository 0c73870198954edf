// The OFD reader on packages made here (ours, foreign, damaged), and OFD in the generic layer.
#include "ofd_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Starts with a space so that it can be pasted straight behind an element name.
const char* const kNs = " xmlns:ofd=\"http://www.ofdspec.org/2016\"";

// Page elements are pasted in as given, so a test can pass ones without BaseLoc or with an odd
// path.
std::string DocumentXml(const std::vector<std::string>& pageElements) {
  std::string xml = std::string("<ofd:Document") + kNs + "><ofd:CommonData><ofd:MaxUnitID>100</ofd:MaxUnitID>"
                    "</ofd:CommonData><ofd:Pages>";
  for (const std::string& p : pageElements) xml += p;
  return xml + "</ofd:Pages></ofd:Document>";
}

std::string ContentXml(const std::string& layers) {
  return std::string("<ofd:Page") + kNs + "><ofd:Content>" + layers + "</ofd:Content></ofd:Page>";
}

// A null type leaves the Type attribute out entirely, which differs from an empty one. The
// resource identifier is pasted as text and must match an ID in the resource part for the image to
// be found.
std::string Layer(const char* type, const char* resourceId) {
  return std::string("<ofd:Layer ID=\"5\"") + (type ? std::string(" Type=\"") + type + "\"" : "") +
         "><ofd:ImageObject ID=\"6\" Boundary=\"0 0 10 10\" ResourceID=\"" + resourceId +
         "\" CTM=\"10 0 0 10 0 0\"/></ofd:Layer>";
}

// Pairs are identifier, then media file. BaseLoc "Res" is put before the file, so "p.jpg" in
// Doc_0/DocumentRes.xml means the entry Doc_0/Res/p.jpg.
std::string ResXml(const std::vector<std::pair<std::string, std::string>>& media) {
  std::string xml = std::string("<ofd:Res") + kNs + " BaseLoc=\"Res\"><ofd:MultiMedias>";
  for (const auto& m : media)
    xml += "<ofd:MultiMedia Type=\"Image\" ID=\"" + m.first + "\"><ofd:MediaFile>" + m.second +
           "</ofd:MediaFile></ofd:MultiMedia>";
  return xml + "</ofd:MultiMedias></ofd:Res>";
}

// JPEG streams made by ImageMagick, not by us: a red and a blue picture.
const std::string& OutsideJpeg(bool red) {
  // Each picture is made on first use and kept until the process ends, so convert runs once per
  // colour and the returned reference stays valid. Red is 30 x 20 and blue 16 x 24, which lets a
  // test tell by the size alone which one was read.
  static std::string bytes[2];
  std::string& b = bytes[red ? 1 : 0];
  if (b.empty()) {
    const std::string path = TempPath(red ? "red.jpg" : "blue.jpg");
    Shell(std::string("convert -size ") + (red ? "30x20 xc:red" : "16x24 xc:blue") + " '" + path + "'");
    b = ReadFile(path);
  }
  return b;
}

// A well-made one-page package in our entry names, with the changes given.
Entries OnePage(const std::string& document, const std::string& content, const std::string& res,
                const std::string& imageName = "Doc_0/Res/p.jpg") {
  // The image entry is always the red picture. Only its name can be changed, to make it disagree
  // with what the resource part lists.
  return {{"Doc_0/Document.xml", document},
          {"Doc_0/Pages/Page_0/Content.xml", content},
          {"Doc_0/DocumentRes.xml", res},
          {imageName, OutsideJpeg(true)}};
}

// The path is relative to the folder of Document.xml, so it names the entry
// Doc_0/Pages/Page_0/Content.xml.
const std::string kPage = "<ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/>";

// Returns the open's error if there is one and otherwise the result of the count. When the open
// fails, the caller's count is not touched.
int OpenCount(const std::string& file, uint32_t* count) {
  KxOfdReader reader = nullptr;
  int rc = KxImgFmt_OpenOfdReader(file.c_str(), &reader);
  if (rc != 0) return rc;
  rc = KxImgFmt_GetOfdPageCount(reader, count);
  KxImgFmt_CloseOfdReader(reader);
  return rc;
}

// Result of the open, page count, and the result of page 0's information.
struct Outcome {
  int open;
  uint32_t pages;
  int page0;
};

Outcome Read(const std::string& file, KxPdfPageInfo* info = nullptr) {
  // The -1 in page0 means page 0 was never asked for. Rows whose open fails expect exactly that,
  // together with 0 pages.
  Outcome o{-1, 0, -1};
  KxOfdReader reader = nullptr;
  o.open = KxImgFmt_OpenOfdReader(file.c_str(), &reader);
  if (o.open != 0) return o;
  KxImgFmt_GetOfdPageCount(reader, &o.pages);
  KxPdfPageInfo scratch{};
  // Callers that need only the codes pass no info, and a local one takes its place.
  o.page0 = KxImgFmt_GetOfdPageInfo(reader, 0, info ? info : &scratch);
  KxImgFmt_CloseOfdReader(reader);
  return o;
}

TEST(OfdReader, the_table_of_packages_and_what_the_reader_makes_of_them) {
  const std::string longLoc(300, 'x');
  const std::string res = ResXml({{"2", "p.jpg"}});
  const std::string content = ContentXml(Layer("Background", "2"));
  // Expected values are open result, page count and page 0 result. Document.xml alone decides the
  // first two: a bad page path, missing layer, unknown resource or wrong image still opens with
  // one page and fails only when that page is asked for. A Document.xml that is missing or empty
  // fails the open, while one that does not parse opens with no pages, so page 0 gives 3.
  // Resources are looked up in DocumentRes.xml alone, and "02" does not match "2".
  struct Row {
    const char* what;
    Entries entries;
    Outcome expected;
  } rows[] = {
      {"our layout", OnePage(DocumentXml({kPage}), content, res), {0, 1, 0}},
      {"no Document.xml", {{"Doc_0/Other.xml", "<a/>"}}, {KXIMGFMT_ERR_FAIL, 0, -1}},
      {"an empty Document.xml", {{"Doc_0/Document.xml", ""}}, {KXIMGFMT_ERR_FAIL, 0, -1}},
      {"a Document.xml that does not parse", {{"Doc_0/Document.xml", "<ofd:Document><"}}, {0, 0, 3}},
      {"names in other letter case",
       {{"doc_0/DOCUMENT.xml", DocumentXml({kPage})},
        {"DOC_0/pages/page_0/content.XML", content},
        {"doc_0/documentres.xml", res},
        {"Doc_0/res/P.JPG", OutsideJpeg(true)}},
       {0, 1, 0}},
      {"pages without BaseLoc are not pages",
       OnePage(DocumentXml({"<ofd:Page ID=\"1\"/>", kPage, "<ofd:Page ID=\"3\"/>"}), content, res),
       {0, 1, 0}},
      {"the background is the second layer, in other case",
       OnePage(DocumentXml({kPage}), ContentXml(Layer("Body", "9") + Layer(nullptr, "9") + Layer("bACKGROUND", "2")),
               res),
       {0, 1, 0}},
      {"no background layer", OnePage(DocumentXml({kPage}), ContentXml(Layer("Body", "2")), res),
       {0, 1, KXIMGFMT_ERR_FAIL}},
      {"a BaseLoc with a leading slash",
       OnePage(DocumentXml({"<ofd:Page ID=\"1\" BaseLoc=\"/Pages/Page_0/Content.xml\"/>"}), content, res),
       {0, 1, KXIMGFMT_ERR_FAIL}},
      {"a 300-character BaseLoc",
       OnePage(DocumentXml({"<ofd:Page ID=\"1\" BaseLoc=\"" + longLoc + "\"/>"}), content, res),
       {0, 1, KXIMGFMT_ERR_FAIL}},
      {"a 300-character media file name",
       OnePage(DocumentXml({kPage}), content, ResXml({{"2", longLoc}}), "Doc_0/Res/" + longLoc),
       {0, 1, 0}},
      {"the resource only in PublicRes.xml",
       {{"Doc_0/Document.xml", DocumentXml({kPage})},
        {"Doc_0/Pages/Page_0/Content.xml", content},
        {"Doc_0/PublicRes.xml", res},
        {"Doc_0/DocumentRes.xml", ResXml({{"7", "p.jpg"}})},
        {"Doc_0/Res/p.jpg", OutsideJpeg(true)}},
       {0, 1, KXIMGFMT_ERR_FAIL}},
      {"identifiers compared as text", OnePage(DocumentXml({kPage}), content, ResXml({{"02", "p.jpg"}})),
       {0, 1, KXIMGFMT_ERR_FAIL}},
      {"a missing image entry", OnePage(DocumentXml({kPage}), content, res, "Doc_0/Res/q.jpg"),
       {0, 1, KXIMGFMT_ERR_FAIL}},
      {"an image entry that is no JPEG",
       {{"Doc_0/Document.xml", DocumentXml({kPage})},
        {"Doc_0/Pages/Page_0/Content.xml", content},
        {"Doc_0/DocumentRes.xml", res},
        {"Doc_0/Res/p.jpg", "GIF89a not really"}},
       {0, 1, KXIMGFMT_ERR_FAIL}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string file = TempPath("t.ofd");
    // Every row writes the same file, so nothing of a row is left for the next one.
    MakeZip(file, r.entries);
    KxPdfPageInfo info{};
    const Outcome o = Read(file, &info);
    EXPECT_EQ(o.open, r.expected.open);
    EXPECT_EQ(o.pages, r.expected.pages);
    EXPECT_EQ(o.page0, r.expected.page0);
    // 30 x 20 is the size of the red JPEG, so the information comes from the image entry and not
    // from the page's XML.
    if (r.expected.page0 == 0) {
      EXPECT_EQ(info.width, 30u);
      EXPECT_EQ(info.height, 20u);
      EXPECT_EQ(info.bpp, 24u);
    }
    int isOfd = 0;
    // The probe must agree with the open: the same code for every row, and the flag set exactly
    // when the open succeeds, even if page 0 cannot be read.
    EXPECT_EQ(KxImgFmt_CheckOfdFile(file.c_str(), &isOfd), r.expected.open);
    EXPECT_EQ(isOfd, r.expected.open == 0 ? 1 : 0);
  }
}

TEST(OfdReader, missing_foreign_and_damaged_files_are_refused) {
  int isOfd = 0;
  uint32_t count = 0;
  EXPECT_EQ(OpenCount(TempPath("missing.ofd"), &count), KXBASE_ERR_FILENOTEXIST);
  EXPECT_EQ(KxImgFmt_CheckOfdFile(TempPath("missing.ofd").c_str(), &isOfd), KXBASE_ERR_FILENOTEXIST);
  WriteFile(TempPath("text.ofd"), "no archive at all, only some words\n");
  // A file that is no archive gives a file error, unlike an archive that lacks a usable
  // Document.xml, which gives KXIMGFMT_ERR_FAIL.
  EXPECT_EQ(OpenCount(TempPath("text.ofd"), &count), KXBASE_ERR_FILEERROR);
  Image image = MakeImage(20, 10, KXBASE_IMGTYPE_RGB);
  ASSERT_EQ(KxImgFmt_SavePngImage(image.get(), nullptr, TempPath("png.ofd").c_str()), 0);
  EXPECT_EQ(OpenCount(TempPath("png.ofd"), &count), KXBASE_ERR_FILEERROR);
  // None of the refusals so far may have set the flag.
  EXPECT_EQ(isOfd, 0);

  // One of ours, cut short: the archive's directory is gone.
  const std::string good = TempPath("good.ofd");
  ASSERT_EQ(KxImgFmt_SaveOfdJpegImage(image.get(), nullptr, good.c_str()), 0);
  const std::string bytes = ReadFile(good);
  // A zip keeps its central directory at the end, so the first half has entries but no list of
  // them.
  WriteFile(TempPath("cut.ofd"), bytes.substr(0, bytes.size() / 2));
  EXPECT_EQ(OpenCount(TempPath("cut.ofd"), &count), KXBASE_ERR_FILEERROR);

  // Damaged entry data: Document.xml's deflated bytes overwritten.
  const std::string doc = DocumentXml({kPage, kPage, kPage, kPage});
  // Four page elements and the run of spaces give the deflated stream enough length to be damaged
  // in its middle.
  MakeZip(TempPath("bad.ofd"), {{"Doc_0/Document.xml", doc + std::string(400, ' ')}});
  std::string broken = ReadFile(TempPath("bad.ofd"));
  // A local header has 30 fixed bytes followed by the name, here 18 long, so the data starts at
  // 48. This relies on the header having no extra field.
  const size_t data = 30 + std::strlen("Doc_0/Document.xml");  // after the first local header
  // XOR with a nonzero value changes each of the 20 bytes for certain, which a fixed overwrite
  // would not. The directory stays whole, so the archive itself opens and the error is the one for
  // a bad part, not for a bad file.
  for (size_t i = data + 4; i < data + 24; ++i) broken[i] = char(broken[i] ^ 0x5A);
  WriteFile(TempPath("bad.ofd"), broken);
  EXPECT_EQ(OpenCount(TempPath("bad.ofd"), &count), KXIMGFMT_ERR_FAIL);

  // A directory that claims a huge image: refused before any memory is taken.
  MakeZip(TempPath("huge.ofd"), OnePage(DocumentXml({kPage}), ContentXml(Layer("Background", "2")),
                                        ResXml({{"2", "p.jpg"}})), true);
  std::string huge = ReadFile(TempPath("huge.ofd"));
  const std::string central = std::string("PK\x01\x02", 4);
  // Walks the central directory records by their signature. The search resumes 4 bytes on, behind
  // the signature just found.
  for (size_t at = huge.find(central); at != std::string::npos; at = huge.find(central, at + 4)) {
    // In a central record the name begins at byte 46, after the fixed fields.
    if (huge.compare(at + 46, 15, "Doc_0/Res/p.jpg") == 0) {
      // Bytes 24 to 27 hold the uncompressed size, low byte first: FF FF FF 7F is 0x7FFFFFFF, or
      // 2147483647 bytes claimed for a tiny picture.
      for (int i = 0; i < 4; ++i) huge[at + 24 + i] = char(i == 3 ? 0x7F : 0xFF);  // uncompressed size
    }
  }
  WriteFile(TempPath("huge.ofd"), huge);
  EXPECT_EQ(Read(TempPath("huge.ofd")).page0, KXIMGFMT_ERR_FAIL);
}

TEST(OfdReader, a_document_of_another_maker_reads_page_by_page) {
  // Another producer's habits: XML declarations, lower-case entry names,
  // its own numbering and folders, a text layer before the background one,
  // several images in one resource part, a page without content first in
  // the resource list.
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string file = TempPath("other.ofd");
  // Page one points to resource 101, the blue picture, and page two to 102, the red one. Resource
  // 100 names a file the archive does not have, which must not disturb pages that never use it.
  // The nested "img/" shows that a media file may carry its own folder below BaseLoc.
  MakeZip(file, {
      {"OFD.xml", decl + "<ofd:OFD" + std::string(kNs) + " DocType=\"OFD\" Version=\"1.0\"><ofd:DocBody>"
                  "<ofd:DocInfo><ofd:DocID>0123456789abcdef0123456789abcdef</ofd:DocID></ofd:DocInfo>"
                  "<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>"},
      {"Doc_0/Document.xml",
       decl + DocumentXml({"<ofd:Page ID=\"10\" BaseLoc=\"Pages/P1/Content.xml\"/>",
                           "<ofd:Page ID=\"20\" BaseLoc=\"Pages/P2/Content.xml\"/>"})},
      {"Doc_0/Pages/P1/Content.xml",
       decl + ContentXml("<ofd:Layer ID=\"11\" Type=\"Body\"><ofd:TextObject ID=\"12\" Boundary=\"0 0 9 9\" Font=\"3\">"
                         "<ofd:TextCode X=\"0\" Y=\"5\">hi</ofd:TextCode></ofd:TextObject></ofd:Layer>" +
                         Layer("background", "101"))},
      {"Doc_0/Pages/P2/Content.xml", decl + ContentXml(Layer("Background", "102"))},
      {"Doc_0/DocumentRes.xml",
       decl + ResXml({{"100", "unused.jpg"}, {"101", "img/first.jpg"}, {"102", "img/second.jpg"}})},
      {"Doc_0/Res/img/first.jpg", OutsideJpeg(false)},
      {"Doc_0/Res/img/second.jpg", OutsideJpeg(true)},
  });
  KxOfdReader reader = nullptr;
  ASSERT_EQ(KxImgFmt_OpenOfdReader(file.c_str(), &reader), 0);
  uint32_t count = 0;
  ASSERT_EQ(KxImgFmt_GetOfdPageCount(reader, &count), 0);
  ASSERT_EQ(count, 2u);
  const char* entries[] = {"Doc_0/Res/img/first.jpg", "Doc_0/Res/img/second.jpg"};
  for (uint32_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    KxImage page = nullptr;
    ASSERT_EQ(KxImgFmt_LoadImageFromOfdReader(reader, n, 1.0f, 1.0f, 0, KXBASE_IMGORIGIN_BOTTOM, &page), 0);
    Image holder(page);
    EXPECT_EQ(InfoOf(page).origin, uint32_t(KXBASE_IMGORIGIN_BOTTOM));
    // Compared with djpeg's decoding of the very entry the page should use, so a mix-up of the two
    // resources shows. EXPECT_TRUE keeps whole pixel vectors out of a failure message.
    EXPECT_TRUE(Rgba(page) == DjpegRgba(file, entries[n]));
  }
  KxImage none = nullptr;
  // Pages count from 0, so index 2 is the first one past the end of two. The next calls each spoil
  // one other argument: origin 3, no place for the image, and type 7.
  EXPECT_EQ(KxImgFmt_LoadImageFromOfdReader(reader, 2, 1.0f, 1.0f, 0, 0, &none), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_LoadImageFromOfdReader(reader, 0, 1.0f, 1.0f, 0, 3, &none), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_LoadImageFromOfdReader(reader, 0, 1.0f, 1.0f, 0, 0, nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_LoadImageFromOfdReader(reader, 0, 1.0f, 1.0f, 7, 0, &none), KXBASE_ERR_INVALIDARG);
  // None of the refused loads may have written to the handle.
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(KxImgFmt_GetOfdPageInfo(reader, 2, nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_CloseOfdReader(reader), 0);
  EXPECT_EQ(KxImgFmt_CloseOfdReader(nullptr), KXBASE_ERR_INVALIDARG);

  // The one-call load: the first page.
  KxPdfPageInfo info{};
  KxImage first = nullptr;
  ASSERT_EQ(KxImgFmt_LoadOfdImage(file.c_str(), &info, KXBASE_IMGTYPE_GRAY, 0, &first), 0);
  Image holder(first);
  EXPECT_EQ(InfoOf(first).type, uint32_t(KXBASE_IMGTYPE_GRAY));
  // 16 x 24 is the blue picture, which shows that the first page was loaded. The information is
  // that of the JPEG, although the image was asked for in gray.
  EXPECT_EQ(info.width, 16u);
  EXPECT_EQ(info.height, 24u);
  // Passing neither information nor image is allowed and succeeds for a readable document.
  EXPECT_EQ(KxImgFmt_LoadOfdImage(file.c_str(), nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(KxImgFmt_LoadOfdImage(nullptr, &info, 0, 0, nullptr), KXBASE_ERR_INVALIDARG);
  const std::string empty = TempPath("empty.ofd");
  MakeZip(empty, {{"Doc_0/Document.xml", DocumentXml({})}});
  // A document without pages opens, so the error is the one for a page index out of range.
  EXPECT_EQ(KxImgFmt_LoadOfdImage(empty.c_str(), nullptr, 0, 0, &first), KXBASE_ERR_INVALIDARG);
}

TEST(OfdReader, large_parts_cost_their_size_once_at_most) {
  // A part that inflates from a few kilobytes to 64 MiB is refused without
  // being parsed, also by the probe.
  const std::string bomb = TempPath("bomb.ofd");
  // The 64 MiB are spaces behind a complete document, where XML allows them. The refusal can thus
  // come only from the size, not from a syntax error.
  MakeZip(bomb, {{"Doc_0/Document.xml", DocumentXml({kPage}) + std::string(64u << 20, ' ')}});
  // Makes sure the archive itself stays under 1 MiB, or the case would not test inflation.
  ASSERT_LT(ReadFile(bomb).size(), 1u << 20);
  int flag = 0;
  EXPECT_EQ(KxImgFmt_CheckOfdFile(bomb.c_str(), &flag), KXIMGFMT_ERR_FAIL);
  EXPECT_EQ(flag, 0);

  // A resource part of 8 MiB under forty pages: read for the first page
  // only, so the other pages cost little beside it.
  const int kPages = 40;
  std::vector<std::string> pageElements;
  // Document.xml comes first with empty text and is filled in below, once all page elements are
  // known.
  Entries entries{{"Doc_0/Document.xml", ""}};
  for (int i = 0; i < kPages; ++i) {
    const std::string n = std::to_string(i);
    pageElements.push_back("<ofd:Page ID=\"" + n + "\" BaseLoc=\"Pages/Page_" + n + "/Content.xml\"/>");
    entries.push_back({"Doc_0/Pages/Page_" + n + "/Content.xml", ContentXml(Layer("Background", "2"))});
  }
  entries[0].second = DocumentXml(pageElements);
  // The 8 MiB sit in a comment behind the resource list, so they must be read and scanned but add
  // nothing to look up.
  entries.push_back({"Doc_0/DocumentRes.xml", ResXml({{"2", "p.jpg"}}) + "<!--" + std::string(8u << 20, 'x') + "-->"});
  entries.push_back({"Doc_0/Res/p.jpg", OutsideJpeg(true)});
  const std::string file = TempPath("shared-res.ofd");
  MakeZip(file, entries);
  KxOfdReader reader = nullptr;
  ASSERT_EQ(KxImgFmt_OpenOfdReader(file.c_str(), &reader), 0);
  KxPdfPageInfo info{};
  // The steady clock never goes back, so the two spans can be compared even if the system time is
  // set meanwhile.
  const auto t0 = std::chrono::steady_clock::now();
  // The first page carries the cost of reading the shared resource part, which makes it the
  // yardstick for the rest.
  ASSERT_EQ(KxImgFmt_GetOfdPageInfo(reader, 0, &info), 0);
  const auto t1 = std::chrono::steady_clock::now();
  for (int i = 1; i < kPages; ++i) ASSERT_EQ(KxImgFmt_GetOfdPageInfo(reader, uint32_t(i), &info), 0);
  const auto t2 = std::chrono::steady_clock::now();
  EXPECT_EQ(info.width, 30u);
  KxImgFmt_CloseOfdReader(reader);
  // Read again for every page, the other 39 would cost 39 times the first.
  EXPECT_LT((t2 - t1).count(), 5 * (t1 - t0).count());
}

TEST(OfdGeneric, ofd_is_found_by_content_and_written_by_name) {
  Image image = MakeImage(48, 32, KXBASE_IMGTYPE_RGB);
  KxBase_SetImageDpi(image.get(), 200, 200);
  const std::string file = TempPath("generic.OFD");
  const KxImgFmtSaveInfo save{90, 0, 0};
  // No type is given, so the extension chooses the format, and the capitals in ".OFD" must not
  // matter.
  ASSERT_EQ(KxImgFmt_SaveImage(image.get(), 0, &save, file.c_str()), 0);
  // Reads the embedded JPEG with outside tools: quality 90 comes from the save record, and 200
  // from the image's dpi because the record's densities are 0.
  EXPECT_EQ(Shell("unzip -p '" + file + "' Doc_0/Res/image_0.jpg | identify -format '%Q %x' -"), "90 200");
  // The name has no say when reading.
  const std::string renamed = TempPath("generic.dat");
  ASSERT_EQ(std::rename(file.c_str(), renamed.c_str()), 0);
  uint32_t code = 0;
  ASSERT_EQ(KxImgFmt_GetImgFmtType(renamed.c_str(), &code), 0);
  EXPECT_EQ(code, uint32_t(KXIMGFMT_TYPE_OFD));
  // Filled with ones so that a field the load leaves alone differs from the expected value.
  KxImgFmtLoadInfo info{1, 1, 1, 1, 1};
  KxImage one = nullptr;
  ASSERT_EQ(KxImgFmt_LoadImage(renamed.c_str(), 0, &info, 0, 0, &one), 0);
  Image holder(one);
  EXPECT_EQ(info.width, 48u);
  EXPECT_EQ(info.height, 32u);
  EXPECT_EQ(info.bpp, 24u);
  // For OFD the information reports a dpi of 0, while the loaded image does carry the 200 it was
  // saved with.
  EXPECT_EQ(info.xDpi, 0u);
  EXPECT_EQ(DpiOf(one), std::make_pair(200u, 200u));

  // Through the page reader: information alone, and a page out of range.
  KxImgFmtReader reader = nullptr;
  ASSERT_EQ(KxImgFmt_OpenImageReader(renamed.c_str(), 6, &reader), 0);
  uint32_t count = 0;
  ASSERT_EQ(KxImgFmt_GetImagePageCount(reader, &count), 0);
  EXPECT_EQ(count, 1u);
  // Set to nines so that the 0 expected in yDpi must have been written by the call.
  info = KxImgFmtLoadInfo{9, 9, 9, 9, 9};
  EXPECT_EQ(KxImgFmt_LoadImageFromReader(reader, 0, &info, 0, 0, nullptr), 0);
  EXPECT_EQ(info.width, 48u);
  EXPECT_EQ(info.yDpi, 0u);
  info = KxImgFmtLoadInfo{9, 9, 9, 9, 9};
  EXPECT_EQ(KxImgFmt_LoadImageFromReader(reader, 1, &info, 0, 0, nullptr), KXBASE_ERR_INVALIDARG);
  // A page out of range also clears the information, so the nines do not survive the failed call.
  EXPECT_EQ(info.width, 0u);
  KxImgFmt_CloseImageReader(reader);

  // A writer whose document cannot be made is refused at the open.
  KxImgFmtWriter writer = nullptr;
  // The folder "none" does not exist, so the document cannot be created. The error has to come
  // here and not at the first page or the close, and no handle is given out.
  EXPECT_EQ(KxImgFmt_OpenImageWriter(TempPath("none/x.ofd").c_str(), 0, &writer), KXBASE_ERR_ACCESSDENIED);
  EXPECT_EQ(writer, nullptr);
}

}  // namespace
