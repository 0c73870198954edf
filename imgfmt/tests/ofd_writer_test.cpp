// The OFD writer judged by unzip, xmllint, djpeg and our reader; geometry, identifiers, failures.
#include "ofd_test_util.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>

namespace {

// Writes OFD packages through the library's C functions and checks entries, XML values, pixels and
// error codes. The OfdDocument tests share one three-page package and its source images, built
// once from kPages, and only read them; the OfdWriter tests write packages of their own. Expected
// page sizes are pixels * 25.4 / dpi in millimetres, and identifiers advance by ten per page.
// Leftovers are found by counting temporary files, so a test that checks for none needs every
// earlier writer to be closed.
struct Page {
  uint32_t width, height, type, dpi;
};
// A4 at 300 dpi in colour, at 200 dpi in colour, at 300 dpi in gray.
const Page kPages[] = {{2480, 3508, KXBASE_IMGTYPE_RGB, 300},
                       {1654, 2339, KXBASE_IMGTYPE_RGB, 200},
                       {2480, 3508, KXBASE_IMGTYPE_GRAY, 300}};

// A scanned-page-like picture: smooth shading with large blocks, which JPEG
// keeps close to the source (the shared test picture's 4-pixel checker is
// mostly lost to chroma subsampling).
Image MakePage(uint32_t width, uint32_t height, uint32_t type) {
  // The picture is drawn in RGB for either type and converted by the clone at the end, so the gray
  // page shows the same scene as the colour pages.
  KxImage rgb = nullptr;
  EXPECT_EQ(KxBase_CreateImage(width, height, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &rgb), 0);
  Image holder(rgb);
  uint8_t* data = nullptr;
  KxBase_GetImageData(rgb, &data);
  const KxImageInfo ii = InfoOf(rgb);
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are reached through widthStep and not width * 3, because a row may carry padding: 1654
    // pixels take 4962 bytes, which is no multiple of four.
    uint8_t* p = data + size_t(y) * ii.widthStep;
    for (uint32_t x = 0; x < width; ++x, p += 3) {
      // The ramp stays within a byte: the last column of 2480 gives 2479 * 255 / 2480 = 254.
      p[0] = uint8_t(x * 255 / width);
      p[1] = uint8_t(y * 255 / height);
      // Blocks of 256 pixels alternate between two levels. At x = 300, y = 10 the sum is 1 + 0,
      // which is odd, so the value is 190.
      p[2] = (x / 256 + y / 256) % 2 ? 190 : 60;
    }
  }
  KxImage out = nullptr;
  EXPECT_EQ(KxBase_CloneImage(rgb, type, KXBASE_IMGORIGIN_TOP, &out), 0);
  return Image(out);
}

// The temporary files of this process: names of 32 hexadecimal digits.
int TempFileCount() {
  // regex_match must cover the whole name, so the tests' own files such as three.ofd are not
  // counted. A folder that cannot be opened counts as 0, which is why the fixture also asserts a
  // count above zero while a writer is open.
  int count = 0;
  if (DIR* d = opendir(TempPath("").c_str())) {
    static const std::regex kName("[0-9a-f]{32}(\\..*)?");
    while (dirent* e = readdir(d))
      if (std::regex_match(e->d_name, kName)) ++count;
    closedir(d);
  }
  return count;
}

// Holds the shared three-page package. SetUpTestSuite makes it once before the first test and
// TearDownTestSuite frees it after the last, so a test that changed the file or the images would
// disturb the others.
class OfdDocument : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    file_ = new std::string(TempPath("three.ofd"));
    images_ = new std::vector<Image>();
    KxOfdImageWriter writer = nullptr;
    ASSERT_EQ(KxImgFmt_OpenOfdImageWriter(file_->c_str(), &writer), 0);
    for (const Page& p : kPages) {
      images_->push_back(MakePage(p.width, p.height, p.type));
      // The pages are saved without a JPEG record, so the writer takes the page size from the
      // resolution set here. It must be set before the save.
      KxBase_SetImageDpi(images_->back().get(), p.dpi, p.dpi);
      ASSERT_EQ(KxImgFmt_SaveJpegImageToOfdImageWriter(writer, images_->back().get(), nullptr), 0);
    }
    ASSERT_GT(TempFileCount(), 0);  // the parts wait in temporary files until the close
    ASSERT_EQ(KxImgFmt_CloseOfdImageWriter(writer), 0);
  }
  static void TearDownTestSuite() {
    delete images_;
    delete file_;
  }
  static std::string Part(const std::string& name) { return ZipEntry(*file_, name); }

  // Static, because the suite set-up runs before any fixture object exists. The images stay alive
  // so that later tests can compare the package with its sources.
  static std::string* file_;
  static std::vector<Image>* images_;
};
std::string* OfdDocument::file_ = nullptr;
std::vector<Image>* OfdDocument::images_ = nullptr;

TEST_F(OfdDocument, the_package_holds_its_entries_in_order_and_no_temporary_file_remains) {
  EXPECT_NE(Shell("unzip -t '" + *file_ + "'").find("No errors detected"), std::string::npos);
  // Sixteen entries: seven that any package has and three for each page, namely the JPEG, the page
  // folder and its Content.xml. Document.xml and DocumentRes.xml come last, after the pages they
  // list.
  const std::vector<std::string> expected = {
      "Doc_0/", "Doc_0/Pages/", "Doc_0/Res/", "OFD.xml", "Doc_0/PublicRes.xml",
      "Doc_0/Res/image_0.jpg", "Doc_0/Pages/Page_0/", "Doc_0/Pages/Page_0/Content.xml",
      "Doc_0/Res/image_1.jpg", "Doc_0/Pages/Page_1/", "Doc_0/Pages/Page_1/Content.xml",
      "Doc_0/Res/image_2.jpg", "Doc_0/Pages/Page_2/", "Doc_0/Pages/Page_2/Content.xml",
      "Doc_0/Document.xml", "Doc_0/DocumentRes.xml"};
  EXPECT_EQ(ZipEntries(*file_), expected);
  EXPECT_EQ(TempFileCount(), 0);
}

TEST_F(OfdDocument, every_part_is_well_formed_and_valid_against_the_schema_subset) {
  if (!HaveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  const std::map<std::string, std::string> roots = {
      {"OFD.xml", "ofd:OFD"},
      {"Doc_0/PublicRes.xml", "ofd:Res"},
      {"Doc_0/Document.xml", "ofd:Document"},
      {"Doc_0/DocumentRes.xml", "ofd:Res"},
      {"Doc_0/Pages/Page_0/Content.xml", "ofd:Page"},
      {"Doc_0/Pages/Page_1/Content.xml", "ofd:Page"},
      {"Doc_0/Pages/Page_2/Content.xml", "ofd:Page"}};
  for (const auto& [name, root] : roots) {
    SCOPED_TRACE(name);
    const std::string xml = Part(name);
    // rfind with position 0 can match only at the very start, so this is a prefix test. An XML
    // declaration or a blank before the root element would fail it.
    EXPECT_EQ(xml.rfind("<" + root + " xmlns:ofd=\"http://www.ofdspec.org/2016\"", 0), 0u) << xml;
    const std::string path = TempPath("part.xml");
    WriteFile(path, xml);
    int status = -1;
    // The redirection brings xmllint's complaints into out, so a failure shows them together with
    // the XML.
    const std::string out =
        Shell("xmllint --noout --schema '" + TestData("ofd_subset.xsd") + "' '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out << xml;
  }
}

TEST_F(OfdDocument, pages_carry_their_size_in_millimetres_and_the_document_an_a4_area) {
  // Worked from kPages: 2480 * 25.4 / 300 is 209.97333 and 1654 * 25.4 / 200 is 210.058. The
  // strings carry the last digits of single precision, so computing in double would print
  // 209.973333 and fail.
  struct Row {
    const char* w;
    const char* h;
  } rows[] = {{"209.973328", "297.010651"}, {"210.057983", "297.052979"}, {"209.973328", "297.010651"}};
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const std::string xml = Part("Doc_0/Pages/Page_" + std::to_string(n) + "/Content.xml");
    const std::string box = std::string("0.000000 0.000000 ") + rows[n].w + " " + rows[n].h;
    EXPECT_EQ(XmlValue(xml, "ofd:PhysicalBox"), box);
    EXPECT_EQ(XmlValue(xml, "ofd:ImageObject", "Boundary"), box);
    // The matrix scales a unit square to the full page width and height, with no rotation and no
    // offset, so the image fills the page box.
    EXPECT_EQ(XmlValue(xml, "ofd:ImageObject", "CTM"), std::string(rows[n].w) + " 0 0 " + rows[n].h + " 0 0");
    EXPECT_EQ(XmlValue(xml, "ofd:Layer", "Type"), "Background");
  }
  const std::string doc = Part("Doc_0/Document.xml");
  // Ten for each of the three pages plus two: 3 * 10 + 2.
  EXPECT_EQ(XmlValue(doc, "ofd:MaxUnitID"), "32");
  // The document's own area stays plain A4, although no page here measures exactly that.
  EXPECT_EQ(XmlValue(doc, "ofd:PhysicalBox"), "0.000000 0.000000 210.000000 297.000000");
  EXPECT_EQ(XmlValue(doc, "ofd:PublicRes"), "PublicRes.xml");
  EXPECT_EQ(XmlValue(doc, "ofd:DocumentRes"), "DocumentRes.xml");

  const std::string root = Part("OFD.xml");
  EXPECT_EQ(XmlValue(root, "ofd:DocRoot"), "Doc_0/Document.xml");
  EXPECT_TRUE(std::regex_match(XmlValue(root, "ofd:DocID"), std::regex("[0-9a-f]{32}")));
  EXPECT_TRUE(std::regex_match(XmlValue(root, "ofd:CreationDate"), std::regex("\\d{4}-\\d{2}-\\d{2}")));
  EXPECT_EQ(XmlValue(root, "ofd:ModDate"), XmlValue(root, "ofd:CreationDate"));
  EXPECT_EQ(XmlValue(root, "ofd:Creator"), "ofd");
  EXPECT_EQ(XmlValue(root, "ofd:CreatorVersion"), "1.0.0");
}

// Every reference resolves: pages to their content entries, image objects
// to media, media to image entries; identifiers are unique and below
// MaxUnitID.
TEST_F(OfdDocument, identifiers_are_unique_and_every_reference_resolves) {
  const std::vector<std::string> entries = ZipEntries(*file_);
  const std::set<std::string> names(entries.begin(), entries.end());
  std::set<unsigned long> ids;
  std::map<std::string, std::string> media;  // ID -> MediaFile
  // Every identifier of the package passes through here, whatever element it belongs to, so a
  // clash between a page and a layer is found as well. insert reports a repeated value by a false
  // second.
  auto addId = [&](const char* id) {
    ASSERT_NE(id, nullptr);
    const unsigned long v = std::stoul(id);
    EXPECT_TRUE(ids.insert(v).second) << "identifier " << v << " twice";
  };
  tinyxml2::XMLDocument res, doc;
  // DocumentRes.xml is read first because the image objects further down are looked up in the
  // media map it fills. Parse copies the text, so the temporary string may go away.
  ASSERT_EQ(res.Parse(Part("Doc_0/DocumentRes.xml").c_str()), tinyxml2::XML_SUCCESS);
  for (auto* m = res.RootElement()->FirstChildElement("ofd:MultiMedias")->FirstChildElement("ofd:MultiMedia"); m;
       m = m->NextSiblingElement()) {
    addId(m->Attribute("ID"));
    media[m->Attribute("ID")] = m->FirstChildElement("ofd:MediaFile")->GetText();
    EXPECT_EQ(names.count("Doc_0/Res/" + media[m->Attribute("ID")]), 1u);
  }
  ASSERT_EQ(doc.Parse(Part("Doc_0/Document.xml").c_str()), tinyxml2::XML_SUCCESS);
  // Kept for the end, where the largest identifier found must lie below it.
  const unsigned long maxUnit = std::stoul(XmlValue(Part("Doc_0/Document.xml"), "ofd:MaxUnitID"));
  int pages = 0;
  for (auto* p = doc.RootElement()->FirstChildElement("ofd:Pages")->FirstChildElement("ofd:Page"); p;
       p = p->NextSiblingElement(), ++pages) {
    addId(p->Attribute("ID"));
    // BaseLoc is relative to the document's folder, so Doc_0/ goes in front to get the name of the
    // zip entry.
    const std::string content = "Doc_0/" + std::string(p->Attribute("BaseLoc"));
    ASSERT_EQ(names.count(content), 1u) << content;
    tinyxml2::XMLDocument page;
    ASSERT_EQ(page.Parse(Part(content).c_str()), tinyxml2::XML_SUCCESS);
    for (auto* l = page.RootElement()->FirstChildElement("ofd:Content")->FirstChildElement("ofd:Layer"); l;
         l = l->NextSiblingElement()) {
      addId(l->Attribute("ID"));
      for (auto* o = l->FirstChildElement("ofd:ImageObject"); o; o = o->NextSiblingElement()) {
        addId(o->Attribute("ID"));
        EXPECT_EQ(media.count(o->Attribute("ResourceID")), 1u) << o->Attribute("ResourceID");
      }
    }
  }
  EXPECT_EQ(pages, 3);
  // Four identifiers for each of three pages: the media, the page, the layer and the image object.
  EXPECT_EQ(ids.size(), 12u);
  // The set is sorted, so its last element is the largest identifier and its first the smallest.
  EXPECT_LT(*ids.rbegin(), maxUnit);
  EXPECT_EQ(*ids.begin(), 1u);
}

TEST_F(OfdDocument, images_are_the_jpeg_writers_bytes_and_read_back_as_djpeg_decodes_them) {
  KxOfdReader reader = nullptr;
  ASSERT_EQ(KxImgFmt_OpenOfdReader(file_->c_str(), &reader), 0);
  uint32_t count = 0;
  ASSERT_EQ(KxImgFmt_GetOfdPageCount(reader, &count), 0);
  EXPECT_EQ(count, 3u);
  for (uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const std::string entry = "Doc_0/Res/image_" + std::to_string(n) + ".jpg";
    KxImage source = (*images_)[n].get();
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two whole JPEG streams.
    // JpegBytes gets no record, just as the pages were saved without one.
    EXPECT_TRUE(Part(entry) == JpegBytes(source)) << "the page image is not the JPEG writer's stream";

    const std::vector<uint8_t> decoded = DjpegRgba(*file_, entry), original = Rgba(source);
    // Must hold before the loop, which indexes both buffers by the size of the first.
    ASSERT_EQ(decoded.size(), original.size());
    double error = 0;
    // JPEG is lossy, so the pixels are judged by their mean absolute difference over all RGBA
    // bytes, which must stay below 3 of 255 levels. The smooth content from MakePage is what makes
    // so tight a bound workable.
    for (size_t i = 0; i < decoded.size(); ++i) error += std::abs(int(decoded[i]) - int(original[i]));
    EXPECT_LT(error / double(decoded.size()), 3.0) << "djpeg does not give the source pixels back";

    KxPdfPageInfo info{};
    ASSERT_EQ(KxImgFmt_GetOfdPageInfo(reader, n, &info), 0);
    EXPECT_EQ(info.width, kPages[n].width);
    EXPECT_EQ(info.height, kPages[n].height);
    EXPECT_EQ(info.bpp, kPages[n].type == KXBASE_IMGTYPE_GRAY ? 8u : 24u);
    KxImage page = nullptr;
    // The values 3.5 and 0.25 must not alter the result: the pixels still have to equal djpeg's
    // and the resolution the page's own.
    ASSERT_EQ(KxImgFmt_LoadImageFromOfdReader(reader, n, 3.5f, 0.25f, 0, 0, &page), 0);
    Image holder(page);
    EXPECT_EQ(InfoOf(page).type, kPages[n].type);
    // An exact match is asked here, unlike against the source, because both sides decode the same
    // JPEG stream.
    EXPECT_TRUE(Rgba(page) == decoded) << "our reader differs from djpeg";
    EXPECT_EQ(DpiOf(page), std::make_pair(kPages[n].dpi, kPages[n].dpi));
  }
  EXPECT_EQ(KxImgFmt_CloseOfdReader(reader), 0);
}

// What one page of the image and record gives: its Content.xml.
std::string PageContent(uint32_t width, uint32_t height, uint32_t dpi, const KxJpegSaveInfo* info) {
  Image image = MakeImage(width, height, KXBASE_IMGTYPE_RGB);
  KxBase_SetImageDpi(image.get(), dpi, dpi);
  // Every call writes the same file, so it holds the package of the latest call. The locale test
  // relies on this when it reads Document.xml afterwards.
  const std::string file = TempPath("one.ofd");
  EXPECT_EQ(KxImgFmt_SaveOfdJpegImage(image.get(), info, file.c_str()), 0);
  return ZipEntry(file, "Doc_0/Pages/Page_0/Content.xml");
}

TEST(OfdWriter, the_page_size_follows_the_records_density_or_the_images_resolution) {
  const std::string at300 = XmlValue(PageContent(1200, 600, 300, nullptr), "ofd:PhysicalBox");
  // 1200 * 25.4 / 300 = 101.6 and 600 * 25.4 / 300 = 50.8, printed with the digits of single
  // precision.
  EXPECT_EQ(at300, "0.000000 0.000000 101.599998 50.799999");
  // The second value is the density unit: 2 per centimetre, 1 per inch, 0 none. 118 per centimetre
  // is 299.72 per inch and gives the 300 dpi size only when rounded to 300; unrounded, the width
  // would be about 101.695.
  const KxJpegSaveInfo perCm{80, 2, 118, 118}, none{80, 0, 1, 1}, perInch{80, 1, 300, 300};
  // The image says 96 dpi, which would make the page 317.5 mm wide, so equality shows that the
  // record's density wins.
  EXPECT_EQ(XmlValue(PageContent(1200, 600, 96, &perCm), "ofd:PhysicalBox"), at300);
  EXPECT_EQ(XmlValue(PageContent(1200, 600, 96, &perInch), "ofd:PhysicalBox"), at300);
  // Without a unit the 1 x 1 is no density, and the image's 300 dpi counts.
  EXPECT_EQ(XmlValue(PageContent(1200, 600, 300, &none), "ofd:PhysicalBox"), at300);
  // No resolution at all: sized as at 96 dpi, never infinite.
  EXPECT_EQ(XmlValue(PageContent(64, 40, 0, nullptr), "ofd:PhysicalBox"), "0.000000 0.000000 16.933332 10.583333");
  const KxJpegSaveInfo zero{80, 1, 0, 0};
  // A record with a unit but zero density falls back to 96 dpi and not to the image's 300: 64 *
  // 25.4 / 96 = 16.93, where 300 dpi would give 5.42.
  EXPECT_EQ(XmlValue(PageContent(64, 40, 300, &zero), "ofd:PhysicalBox"), "0.000000 0.000000 16.933332 10.583333");
}

TEST(OfdWriter, numbers_keep_their_dot_under_a_comma_locale) {
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale (locales-all)";
  // Formatted while the locale is active, to prove later that it really changes the decimal sign.
  // Without that proof the test could pass without testing anything.
  char probe[32];
  std::snprintf(probe, sizeof probe, "%f", 1.5);
  const std::string content = PageContent(2480, 3508, 300, nullptr);
  const std::string document = ZipEntry(TempPath("one.ofd"), "Doc_0/Document.xml");
  // The locale belongs to the whole process. It is put back before the first assertion, since a
  // failed ASSERT returns at once and would leave the comma to later tests.
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_STREQ(probe, "1,500000");  // the locale really writes commas
  EXPECT_EQ(XmlValue(content, "ofd:PhysicalBox"), "0.000000 0.000000 209.973328 297.010651");
  EXPECT_EQ(XmlValue(content, "ofd:ImageObject", "CTM"), "209.973328 0 0 297.010651 0 0");
  EXPECT_EQ(XmlValue(document, "ofd:PhysicalBox"), "0.000000 0.000000 210.000000 297.000000");
}

TEST(OfdWriter, identifiers_and_the_unit_count_follow_the_pages) {
  Image image = MakeImage(20, 10, KXBASE_IMGTYPE_RGB);
  // Zero pages is a case of its own: a writer closed without any image must still give a complete
  // package.
  for (uint32_t pages : {0u, 1u, 2u}) {
    SCOPED_TRACE(pages);
    const std::string file = TempPath("n.ofd");
    KxOfdImageWriter writer = nullptr;
    ASSERT_EQ(KxImgFmt_OpenOfdImageWriter(file.c_str(), &writer), 0);
    for (uint32_t i = 0; i < pages; ++i)
      ASSERT_EQ(KxImgFmt_SaveJpegImageToOfdImageWriter(writer, image.get(), nullptr), 0);
    ASSERT_EQ(KxImgFmt_CloseOfdImageWriter(writer), 0);
    const std::string doc = ZipEntry(file, "Doc_0/Document.xml");
    // Gives 2, 12 and 22 for no page, one page and two pages.
    EXPECT_EQ(XmlValue(doc, "ofd:MaxUnitID"), std::to_string(pages * 10 + 2));
    const std::vector<std::string> entries = ZipEntries(file);
    EXPECT_EQ(entries.size(), 7u + 3u * pages);
    if (pages == 0) {
      // An empty string means that the element is there without text; an absent one would give
      // "<missing>".
      EXPECT_EQ(XmlValue(doc, "ofd:Pages"), "");
      EXPECT_EQ(XmlValue(ZipEntry(file, "Doc_0/DocumentRes.xml"), "ofd:MultiMedias"), "");
      // There is no last page to look at, and pages - 1 would wrap around in unsigned arithmetic.
      continue;
    }
    const uint32_t last = pages - 1;
    const std::string content = ZipEntry(file, "Doc_0/Pages/Page_" + std::to_string(last) + "/Content.xml");
    // For two pages last is 1, so the layer is 13, the image object 14 and the media it refers to
    // 12.
    EXPECT_EQ(XmlValue(content, "ofd:Layer", "ID"), std::to_string(last * 10 + 3));
    EXPECT_EQ(XmlValue(content, "ofd:ImageObject", "ID"), std::to_string(last * 10 + 4));
    EXPECT_EQ(XmlValue(content, "ofd:ImageObject", "ResourceID"), std::to_string(last * 10 + 2));
  }
}

TEST(OfdWriter, a_target_that_cannot_be_made_is_refused_at_the_open_and_leaves_nothing) {
  Image image = MakeImage(20, 10, KXBASE_IMGTYPE_RGB);
  const std::string missing = TempPath("no-such-folder/x.ofd");
  KxOfdImageWriter writer = nullptr;
  // The parent folder does not exist, so the failure shows at the open, before any image is handed
  // over, and the handle stays null.
  EXPECT_EQ(KxImgFmt_OpenOfdImageWriter(missing.c_str(), &writer), KXBASE_ERR_ACCESSDENIED);
  EXPECT_EQ(writer, nullptr);
  EXPECT_NE(LogText().find("KxOfdImageWriterImpl::Open: zip_open fail, " + missing), std::string::npos);
  EXPECT_EQ(KxImgFmt_SaveOfdJpegImage(image.get(), nullptr, missing.c_str()), KXBASE_ERR_ACCESSDENIED);

  // The folder goes away before the package is written: the close fails
  // and leaves no file and no temporary file.
  const std::string folder = TempPath("going");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string target = folder + "/x.ofd";
  ASSERT_EQ(KxImgFmt_OpenOfdImageWriter(target.c_str(), &writer), 0);
  ASSERT_EQ(KxImgFmt_SaveJpegImageToOfdImageWriter(writer, image.get(), nullptr), 0);
  // rmdir removes only an empty folder, so its success also shows that the open writer has put
  // nothing beside the target yet.
  ASSERT_EQ(rmdir(folder.c_str()), 0);
  EXPECT_EQ(KxImgFmt_CloseOfdImageWriter(writer), KXIMGFMT_ERR_FAIL);
  EXPECT_NE(access(target.c_str(), F_OK), 0);
  // The failed close must still remove the temporary files that held the page's parts.
  EXPECT_EQ(TempFileCount(), 0);
}

TEST(OfdWriter, a_refused_image_leaves_the_writer_and_an_existing_file_as_they_were) {
  const std::string file = TempPath("kept.ofd");
  // Known content, so that any early truncation or rewrite of the target shows.
  WriteFile(file, "previous content");
  EXPECT_EQ(KxImgFmt_SaveOfdJpegImage(nullptr, nullptr, file.c_str()), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(ReadFile(file), "previous content");
  Image image = MakeImage(20, 10, KXBASE_IMGTYPE_RGB);
  EXPECT_EQ(KxImgFmt_SaveOfdJpegImage(image.get(), nullptr, nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_OpenOfdImageWriter(nullptr, nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_SaveJpegImageToOfdImageWriter(nullptr, image.get(), nullptr), KXBASE_ERR_INVALIDARG);
  EXPECT_EQ(KxImgFmt_CloseOfdImageWriter(nullptr), KXBASE_ERR_INVALIDARG);

  // Opening does not touch the file; the close replaces it whole.
  KxOfdImageWriter writer = nullptr;
  ASSERT_EQ(KxImgFmt_OpenOfdImageWriter(file.c_str(), &writer), 0);
  EXPECT_EQ(ReadFile(file), "previous content");
  // The refusal must not spoil the open writer: the next save and the close have to succeed on the
  // same handle.
  EXPECT_EQ(KxImgFmt_SaveJpegImageToOfdImageWriter(writer, nullptr, nullptr), KXBASE_ERR_INVALIDARG);
  ASSERT_EQ(KxImgFmt_SaveJpegImageToOfdImageWriter(writer, image.get(), nullptr), 0);
  ASSERT_EQ(KxImgFmt_CloseOfdImageWriter(writer), 0);
  KxOfdReader reader = nullptr;
  ASSERT_EQ(KxImgFmt_OpenOfdReader(file.c_str(), &reader), 0);
  uint32_t count = 0;
  EXPECT_EQ(KxImgFmt_GetOfdPageCount(reader, &count), 0);
  EXPECT_EQ(count, 1u);  // the refused image is no page
  KxImgFmt_CloseOfdReader(reader);
  EXPECT_EQ(TempFileCount(), 0);
}

}  // namespace
