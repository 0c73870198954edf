// The OCR kit layer: recognition against rendered text and the tesseract program, and its documents.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QuorbitOCRdetect.h"
#include "ocr_fixture.h"

using namespace ocr_fixture;

namespace {

// Runs the kit through its exported functions and checks the results with outside programs. The
// suite renders one page and initialises one handle, which all its tests share, so a test must
// leave both usable for the next. recognise() sends that page through the kit for a given document
// kind, with tmp_dir_ as the temporary folder. After each test TearDown requires that folder to be
// empty, so a leftover from an earlier run or test also shows up as a failure.
class OcrKit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    page_ = new std::string(work_path("kit-page.png"));
    render_page(*page_);
    ASSERT_EQ(ZtOCR_SDKInitialize(&handle_), 0);
  }
  static void TearDownTestSuite() {
    // The handle is released once, after the suite's last test.
    ZtOCR_SDKExit(handle_);
    handle_ = nullptr;
    delete page_;
  }
  void SetUp() override {
    tmp_dir_ = work_path("kit-tmp");
    ::mkdir(tmp_dir_.c_str(), 0700);
  }
  void TearDown() override {
    // The kit never leaves anything in the caller's temporary folder.
    EXPECT_TRUE(folder_entries(tmp_dir_).empty());
  }
  int recognise(int kind, const std::string& out) {
    return ZtOCR_RecognizeFile(page_->c_str(), out.c_str(), kind, handle_, nullptr, tmp_dir_.c_str());
  }

  static void* handle_;
  static std::string* page_;
  std::string tmp_dir_;
};

void* OcrKit::handle_ = nullptr;
std::string* OcrKit::page_ = nullptr;

// Stands in for both callbacks of the batch call; it ignores its arguments and returns 0.
intptr_t no_progress(intptr_t, int, intptr_t) { return 0; }

TEST(OcrKitExports, ExactlyTheKitEntryPoints) {
  // The third column of nm is the symbol name. The list is sorted, so a new export has to be added
  // below at its sorted place.
  const std::string names =
      shell(std::string("nm -D --defined-only ") + KIT_LIBRARY + " | awk '{print $3}' | grep -v '^$' | sort");
  EXPECT_EQ(names,
            "ZtOCR_FreeStrRst\nZtOCR_GetFileDirect\nZtOCR_RecognizeFile\nZtOCR_RecognizeFile2Str\n"
            "ZtOCR_RecognizeFileBatch\nZtOCR_SDKExit\nZtOCR_SDKInitialize\n");
}

TEST_F(OcrKit, TextMatchesTheTesseractProgramAndTheRenderedLines) {
  char* text = nullptr;
  int length = -1;
  ASSERT_EQ(ZtOCR_RecognizeFile2Str(page_->c_str(), handle_, &text, &length), 0);
  ASSERT_NE(text, nullptr);
  // Built from the reported length, so the comparison below also checks that length. The copy is
  // made before the kit's buffer is released.
  const std::string got(text, static_cast<std::size_t>(length));
  EXPECT_EQ(ZtOCR_FreeStrRst(&text), 0);
  EXPECT_EQ(text, nullptr);
  // Must match byte for byte, which needs the same languages and page segmentation mode (1,
  // automatic with orientation detection) on both sides.
  EXPECT_EQ(got, tesseract_text(*page_, "chi_sim+eng", 1));
  // The truth has 69 characters without whitespace, so one error (0.014) passes and two (0.029)
  // fail.
  EXPECT_LE(char_error_rate(got, joined_lines()), 0.02) << got;
}

TEST_F(OcrKit, DirectionOfTurnedPagesAgreesWithTheTesseractProgram) {
  for (const int rotation : {0, 90, 180, 270}) {
    const std::string png = work_path("kit-turned-" + std::to_string(rotation) + ".png");
    render_page(png, rotation);
    int direction = -1;
    ASSERT_EQ(ZtOCR_GetFileDirect(png.c_str(), handle_, &direction), 0);
    // The kit reports quarter turns, 270 degrees being 3, while the tesseract program reports
    // degrees.
    EXPECT_EQ(direction, rotation / 90) << rotation;
    EXPECT_EQ(direction * 90, tesseract_orientation(png)) << rotation;
  }
}

// With no text to judge by, the call still succeeds, and the direction is -1.
TEST_F(OcrKit, BlankPageLeavesTheDirectionUnknown) {
  const std::string png = work_path("kit-blank.png");
  shell("convert -size 600x400 xc:white " + png);
  int direction = -1;
  EXPECT_EQ(ZtOCR_GetFileDirect(png.c_str(), handle_, &direction), 0);
  EXPECT_EQ(direction, -1);
}

TEST_F(OcrKit, TextFileIsUtf8WithTheLines) {
  const std::string out = work_path("kit.txt");
  ASSERT_EQ(recognise(QUORBIT_KIND_TXT, out), 0);
  const std::string text = read_file(out);
  EXPECT_TRUE(is_utf8(text));
  EXPECT_LE(char_error_rate(text, joined_lines()), 0.02) << text;
  // The part name is the final name, ".kxpart" and the extension; after a successful run it must
  // have been renamed away.
  EXPECT_FALSE(::access((out + ".kxpart.txt").c_str(), F_OK) == 0);
}

TEST_F(OcrKit, PdfCarriesThePageImageAndASearchableTextLayer) {
  const std::string out = work_path("kit.pdf");
  ASSERT_EQ(recognise(QUORBIT_KIND_PDF, out), 0);
  // shell() fails the test when qpdf exits with a non-zero status.
  shell("qpdf --check " + out + " >/dev/null");
  const std::string text = shell("pdftotext " + out + " -");
  EXPECT_NE(text.find("quick brown fox"), std::string::npos) << text;
  // The PDF's words stand apart: Chinese comes back with spaces between them.
  EXPECT_LE(char_error_rate(text, joined_lines()), 0.02) << text;
  // Skips the two heading lines of the list. 1400 is the width of the rendered page, so the
  // picture was kept at full size.
  const std::string images = shell("pdfimages -list " + out + " | tail -n +3");
  EXPECT_NE(images.find(" 1400 "), std::string::npos) << images;
}

TEST_F(OcrKit, RtfReadsBackThroughUnrtf) {
  const std::string out = work_path("kit.rtf");
  ASSERT_EQ(recognise(QUORBIT_KIND_RTF, out), 0);
  const std::string rtf = read_file(out);
  // rfind from position 0 can only match at the start, which makes this a prefix test.
  EXPECT_TRUE(rtf.rfind("{\\rtf1", 0) == 0);
  for (const unsigned char c : rtf) EXPECT_LT(c, 0x80) << "RTF must be 7-bit";
  EXPECT_NE(rtf.find("\\u25195?"), std::string::npos) << "Chinese as \\u escapes";
  // The plain-text output serves only for the English words; Chinese is checked through the HTML
  // output below.
  EXPECT_NE(shell("unrtf --text " + out).find("quick brown fox"), std::string::npos);
  const std::string text = unrtf_text(out);
  EXPECT_LE(char_error_rate(text, joined_lines()), 0.02) << text;
}

TEST_F(OcrKit, XlsReadsBackThroughXlrdAndXls2csv) {
  const std::string out = work_path("kit.xls");
  ASSERT_EQ(recognise(QUORBIT_KIND_XLS, out), 0);
  EXPECT_NE(shell("file -b " + out).find("Excel"), std::string::npos);
  // Cells are joined with '|', which the error rate counts as a character, so lines wrongly split
  // into columns raise it.
  const std::string rows = shell(
      "/usr/bin/python3 -c \"import sys,xlrd\nb=xlrd.open_workbook(sys.argv[1])\n"
      "s=b.sheet_by_index(0)\nfor r in range(s.nrows): print('|'.join(str(c.value) for c in s.row(r)))\" " +
      out);
  EXPECT_LE(char_error_rate(rows, joined_lines()), 0.02) << rows;
  // One row for each of the four rendered lines.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 4) << rows;
  const std::string csv = shell("xls2csv -d utf-8 " + out);
  EXPECT_NE(csv.find("quick brown fox"), std::string::npos) << csv;
}

TEST_F(OcrKit, OfdHoldsThePageImageAsBackgroundAndInvisibleText) {
  const std::string out = work_path("kit.ofd");
  ASSERT_EQ(recognise(QUORBIT_KIND_OFD, out), 0);
  const std::string dir = work_path("kit-ofd");
  // The command changes folder before unzipping, so out has to be an absolute path. Removing the
  // folder first keeps parts of an earlier run from passing the checks.
  shell("rm -rf " + dir + " && mkdir " + dir + " && cd " + dir + " && unzip -q " + out);
  for (const char* part : {"OFD.xml", "Doc_0/Document.xml", "Doc_0/PublicRes.xml", "Doc_0/DocumentRes.xml",
                           "Doc_0/Pages/Page_0/Content.xml"})
    shell("xmllint --noout " + dir + "/" + part);
  EXPECT_NE(shell("identify -format '%m %w %h' " + dir + "/Doc_0/Res/image_0.jpg"), "") ;
  EXPECT_EQ(shell("identify -format '%m %w %h' " + dir + "/Doc_0/Res/image_0.jpg"), "JPEG 1400 600");
  const std::string content = read_file(dir + "/Doc_0/Pages/Page_0/Content.xml");
  const auto background = content.find("Type=\"Background\"");
  const auto image = content.find("<ofd:ImageObject");
  const auto body = content.find("Type=\"Body\"");
  ASSERT_NE(background, std::string::npos);
  // These positions put the first image object after the background layer's start and before the
  // body layer's, so the picture lies behind the text.
  EXPECT_LT(background, image);
  EXPECT_LT(image, body);
  EXPECT_NE(content.find("Fill=\"false\""), std::string::npos);
  std::string words;
  // Takes the text between the end of each TextCode tag and the next '<'; searching from at + 1
  // passes over the tag's own '<'.
  for (auto at = content.find("<ofd:TextCode"); at != std::string::npos; at = content.find("<ofd:TextCode", at + 1))
    words += content.substr(content.find('>', at) + 1, content.find('<', at + 1) - content.find('>', at) - 1) + " ";
  EXPECT_LE(char_error_rate(words, joined_lines()), 0.02) << words;
  EXPECT_NE(read_file(dir + "/Doc_0/PublicRes.xml").find("<ofd:Font "), std::string::npos);
  // The document information comes before the root's location, and its
  // dates are dates (yyyy-mm-dd), as the standard's schema has them.
  const std::string root = read_file(dir + "/OFD.xml");
  EXPECT_LT(root.find("<ofd:DocInfo>"), root.find("<ofd:DocRoot>")) << root;
  // Index of the first character after the opening tag.
  const auto date = root.find("<ofd:CreationDate>") + std::string("<ofd:CreationDate>").size();
  const std::string created = root.substr(date, root.find('<', date) - date);
  EXPECT_TRUE(created.size() == 10 && created[4] == '-' && created[7] == '-' &&
              std::all_of(created.begin(), created.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; }))
      << created;
  // An outside reader (ofd.js under node) parses the page at its size.
  const std::string parsed = shell("'" OFDJS_SCRIPT "' '" OFDJS_DIR "' '" + out + "' 2>&1");
  // The first line of the script's output is the page count; the page size is looked for in the
  // whole output.
  EXPECT_EQ(parsed.substr(0, parsed.find('\n')), "pages 1") << parsed;
  EXPECT_NE(parsed.find(" 1400 600"), std::string::npos) << parsed;
}

TEST_F(OcrKit, BatchPutsThePagesIntoOneDocumentInOrder) {
  std::vector<std::string> names;
  for (int i = 1; i <= 3; ++i) {
    names.push_back(work_path("kit-batch-" + std::to_string(i) + ".png"));
    render_numbered_page(names.back(), i);
  }
  std::vector<const char*> list;
  // The pointers refer to the strings in names, which must not change until the last batch call is
  // done.
  for (const std::string& n : names) list.push_back(n.c_str());
  // The call takes no count; the null pointer ends the list.
  list.push_back(nullptr);
  const std::string out = work_path("kit-batch.pdf");
  ASSERT_EQ(ZtOCR_RecognizeFileBatch(list.data(), out.c_str(), QUORBIT_KIND_PDF, handle_, nullptr,
                                     tmp_dir_.c_str(), no_progress, no_progress),
            0);
  EXPECT_EQ(pdf_pages(out), 3);
  const std::string text = shell("pdftotext " + out + " -");
  const auto one = text.find("number 1");
  const auto two = text.find("number 2");
  const auto three = text.find("number 3");
  // Checking the last one is enough: npos is the largest value, so a missing "number 1" or "number
  // 2" fails a comparison below.
  ASSERT_NE(three, std::string::npos) << text;
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);

  // RTF: a page break between inputs.
  const std::string rtf = work_path("kit-batch.rtf");
  ASSERT_EQ(ZtOCR_RecognizeFileBatch(list.data(), rtf.c_str(), QUORBIT_KIND_RTF, handle_, nullptr,
                                     tmp_dir_.c_str(), no_progress, no_progress),
            0);
  const std::string body = read_file(rtf);
  std::size_t breaks = 0;
  // "\pard" does not match this search. Three inputs give two breaks, as the writer puts one
  // before every page but the first.
  for (auto at = body.find("\\page"); at != std::string::npos; at = body.find("\\page", at + 1)) ++breaks;
  EXPECT_EQ(breaks, 2u);
  const std::string words = unrtf_text(rtf);
  EXPECT_LT(words.find("number 1"), words.find("number 2"));
  EXPECT_LT(words.find("number 2"), words.find("number 3"));
  EXPECT_NE(words.find("number 3"), std::string::npos) << words;
}

TEST_F(OcrKit, FailuresWriteNothingAndReportAnError) {
  const std::string out = work_path("kit-failed.pdf");
  // 7 is expected to be refused as a document kind.
  EXPECT_NE(recognise(7, out), 0);
  EXPECT_NE(ZtOCR_RecognizeFile(work_path("missing.png").c_str(), out.c_str(), QUORBIT_KIND_PDF, handle_,
                                nullptr, tmp_dir_.c_str()),
            0);
  // Neither failed call may leave a document under the final name.
  EXPECT_NE(access(out.c_str(), F_OK), 0);
  // A missing folder shows only when the package is closed.
  EXPECT_NE(recognise(QUORBIT_KIND_OFD, work_path("no-such-folder/x.ofd")), 0);
  // An empty name gives the work folder itself, where the other tests write too, so part files
  // they left behind are found as well.
  for (const std::string& name : folder_entries(work_path("")))
    EXPECT_EQ(name.find(".kxpart"), std::string::npos) << name;
}

TEST(OcrKitData, MissingLanguageDataFailsToInitialise) {
  // A copy of the kit beside an empty "tessdata" folder finds no languages.
  const std::string folder = work_path("kit-empty-data/");
  // The library is copied under its own file name, which must be the one opened below.
  shell("rm -rf " + folder + " && mkdir -p " + folder + "tessdata && cp " + KIT_LIBRARY + " " + folder);
  // RTLD_LOCAL keeps the copy's symbols out of global lookup. The entry point is fetched with
  // dlsym because a direct call would reach the library the test is linked with.
  void* kit = dlopen((folder + "libQuorbitOCRdetect.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(kit, nullptr) << dlerror();
  auto init = reinterpret_cast<int (*)(void**)>(dlsym(kit, "ZtOCR_SDKInitialize"));
  ASSERT_NE(init, nullptr);
  void* handle = nullptr;
  EXPECT_EQ(init(&handle), QUORBIT_ERR_INIT);
  // A failed initialisation must not hand out a handle, so there is nothing to release before
  // dlclose.
  EXPECT_EQ(handle, nullptr);
  dlclose(kit);
}

}  // namespace
