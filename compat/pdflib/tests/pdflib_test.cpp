// The PDF library: files judged by qpdf, pdfinfo and pdfimages; JPEG
// resolutions and refusals; the error policy and the exception frame.
#include "pdflib.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The tests call the C interface to write real PDF files into the temporary folder, then let
// command-line tools read them back. NewPdf makes a handle that deletes itself, AddPages takes
// each JPEG through create, load, place, close and delete, and PageSizes reads the result. Shell
// runs the tools and fails the test on a non-zero exit unless the caller asks for the status.
// Raises runs calls inside an exception frame, so a test can expect an exception and go on with
// the same handle.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  const int code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  if (status != nullptr)
    *status = code;
  else
    EXPECT_EQ(code, 0) << command << "\n" << out;
  return out;
}

// Without TMPDIR the files go to /tmp. Temp("") gives the folder with its closing slash, which the
// UTF-16 test relies on.
std::string Temp(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name;
}

// A file that cannot be opened reads as an empty string, so a picture that was not extracted shows
// up later as a difference in bytes.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A JPEG made by ImageMagick with the given options.
std::string Jpeg(const std::string& name, const std::string& options) {
  const std::string path = Temp(name);
  Shell("convert -size 300x200 gradient:red-blue " + options + " '" + path + "' 2>&1");
  return Read(path);
}

// The JFIF unit and densities patched in place (APP0 right after SOI).
std::string WithJfif(std::string jpeg, uint8_t unit, uint16_t x, uint16_t y) {
  // The five bytes at offset 6 follow the start marker, the APP0 marker and its length, two bytes
  // each. The string is built with its length because the closing zero belongs to the tag.
  // Densities are stored high byte first: 100 becomes 0 and 100.
  EXPECT_EQ(jpeg.compare(6, 5, std::string("JFIF\0", 5)), 0);
  jpeg[13] = char(unit);
  jpeg[14] = char(x >> 8);
  jpeg[15] = char(x);
  jpeg[16] = char(y >> 8);
  jpeg[17] = char(y);
  return jpeg;
}

// Ownership by unique_ptr deletes the handle even when a failed ASSERT leaves the test early.
struct Deleter {
  void operator()(PDF* p) const { PDF_delete(p); }
};
using Pdf = std::unique_ptr<PDF, Deleter>;

// The parameters are set outside any exception frame, so a refusal here would leave a handle fit
// only for deletion.
Pdf NewPdf(const char* policy = "return") {
  Pdf p(PDF_new());
  PDF_set_parameter(p.get(), "compatibility", "1.4");
  PDF_set_parameter(p.get(), "errorpolicy", policy);
  PDF_set_parameter(p.get(), "hypertextencoding", "host");
  return p;
}

// One page per JPEG, as the image formats library adds them; the handle of
// each load (-1 when refused).
std::vector<int> AddPages(PDF* p, const std::vector<std::string>& jpegs) {
  std::vector<int> handles;
  for (const std::string& jpeg : jpegs) {
    // The caller's vector keeps the JPEG bytes in place until the virtual file is deleted at the
    // end of the round.
    PDF_create_pvf(p, "virtual_file", 0, jpeg.data(), jpeg.size(), "");
    const int image = PDF_load_image(p, "auto", "virtual_file", 0, "page 1");
    // A page is begun only for an image that loaded, so a refused JPEG leaves no empty page
    // behind. The page starts as 0 by 0 and takes its size from "adjustpage"; ending it without a
    // size would raise.
    if (image != -1) {
      PDF_begin_page_ext(p, 0, 0, "");
      PDF_fit_image(p, image, 0, 0, "adjustpage");
      PDF_end_page_ext(p, "");
      PDF_close_image(p, image);
    }
    // This runs for refused images too: the next round uses the same name, and creating a name
    // twice raises.
    EXPECT_EQ(PDF_delete_pvf(p, "virtual_file", 0), 1);
    handles.push_back(image);
  }
  return handles;
}

std::vector<std::pair<double, double>> PageSizes(const std::string& pdf) {
  std::istringstream in(Shell("pdfinfo -f 1 -l 1000 '" + pdf + "'"));
  std::vector<std::pair<double, double>> sizes;
  std::string line;
  while (std::getline(in, line)) {
    // The text " size:" is six characters long, so the numbers are read from at + 6. The "Page "
    // prefix keeps out the "File size:" line, and "Pages:" fails it for lack of the blank.
    const size_t at = line.find(" size:");
    double w = 0, h = 0;
    if (line.rfind("Page ", 0) == 0 && at != std::string::npos &&
        std::sscanf(line.c_str() + at + 6, "%lf x %lf", &w, &h) == 2)
      sizes.emplace_back(w, h);
  }
  return sizes;
}

TEST(PdfLib, PagesTakeTheJpegsNaturalSizeAndKeepItsBytes) {
  const std::string colour = Jpeg("colour.jpg", "-units PixelsPerInch -density 200");
  // A side in points is pixels * 72 / dots per inch: 300 pixels at 200 dpi give 108, and 80 per cm
  // is 80 * 2.54 = 203.2 dpi. With densities 100 and 50 the sides differ in scale: 300 * 72 / 100
  // = 216 and 200 * 72 / 50 = 288. Without a usable density a pixel counts as one point.
  struct Case {
    const char* what;
    std::string jpeg;
    double width, height;  // points
    const char* colour;
  } cases[] = {
      {"200 dpi", colour, 108, 72, "rgb"},
      {"80 per cm", Jpeg("cm.jpg", "-units PixelsPerCentimeter -density 80"), 300 * 72 / 203.2, 200 * 72 / 203.2,
       "rgb"},
      {"aspect only", WithJfif(colour, 0, 3, 3), 300, 200, "rgb"},
      {"zero density", WithJfif(colour, 1, 0, 0), 300, 200, "rgb"},
      {"x and y apart", WithJfif(colour, 1, 100, 50), 216, 288, "rgb"},
      {"gray progressive", Jpeg("gray.jpg", "-colorspace Gray -interlace Plane -units PixelsPerInch -density 300"),
       72, 48, "gray"},
  };
  std::vector<std::string> jpegs;
  for (const Case& c : cases) jpegs.push_back(c.jpeg);
  const std::string pdf = Temp("pages.pdf");
  {
    // The handle lives in its own block, so it is gone before the tools open the file.
    Pdf p = NewPdf();
    ASSERT_EQ(PDF_begin_document(p.get(), pdf.c_str(), 0, ""), 1);
    for (int handle : AddPages(p.get(), jpegs)) EXPECT_NE(handle, -1);
    PDF_end_document(p.get(), "");
  }
  Shell("qpdf --check '" + pdf + "' 2>&1");
  EXPECT_NE(Shell("pdfinfo '" + pdf + "'").find("PDF version:     1.4"), std::string::npos);
  const auto sizes = PageSizes(pdf);
  // The loop below indexes sizes by case, so a wrong count has to stop the test here.
  ASSERT_EQ(sizes.size(), std::size(cases));
  const std::string list = Shell("pdfimages -list '" + pdf + "'");
  // With -j the JPEG streams are written out as they are stored, which allows the byte comparison.
  // Pictures of an earlier run are removed first, or they could stand in for missing ones.
  Shell("cd \"$TMPDIR\" && rm -f out-* && pdfimages -j '" + pdf + "' out");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_NEAR(sizes[i].first, cases[i].width, 0.01);
    EXPECT_NEAR(sizes[i].second, cases[i].height, 0.01);
    char name[32];
    std::snprintf(name, sizeof name, "out-%03zu.jpg", i);
    EXPECT_TRUE(Read(Temp(name)) == cases[i].jpeg) << name << " differs from the JPEG given";
    std::istringstream rows(list);
    std::string row;
    // The list opens with two heading lines, so reading i + 3 lines leaves the row of image i in
    // row.
    for (size_t skip = 0; skip < i + 3; ++skip) std::getline(rows, row);
    EXPECT_NE(row.find(cases[i].colour), std::string::npos) << row;
    EXPECT_NE(row.find("jpeg"), std::string::npos) << row;
  }
}

TEST(PdfLib, ImagesItCannotPlaceAreRefusedAndTheNextIsAdded) {
  const std::string good = Jpeg("good.jpg", "-units PixelsPerInch -density 150");
  const std::string pdf = Temp("refused.pdf");
  Pdf p = NewPdf();
  ASSERT_EQ(PDF_begin_document(p.get(), pdf.c_str(), 0, ""), 1);
  // The second entry reads good.jpg back from disk, so it needs the Jpeg call above; 40 bytes end
  // before the picture data. At one pixel per inch the fourth is 300 * 72 = 21600 points wide,
  // past the usual PDF limit of 14400, while its height of 200 * 72 just meets it.
  const std::vector<std::string> jpegs = {
      Jpeg("cmyk.jpg", "-colorspace CMYK"),
      Read(Temp("good.jpg")).substr(0, 40),
      "\x89PNG\r\n\x1a\n not a jpeg",
      WithJfif(good, 1, 1, 1),  // 300 x 72 points: wider than a PDF page
      good,
  };
  const std::vector<int> handles = AddPages(p.get(), jpegs);
  // Refused loads use up no handle number: the one good image, last in the list, still gets 0.
  EXPECT_EQ(handles, (std::vector<int>{-1, -1, -1, -1, 0}));
  EXPECT_EQ(PDF_load_image(p.get(), "auto", "no_such_file", 0, ""), -1);
  PDF_end_document(p.get(), "");
  // Under the "return" policy the refusals above are answers, not exceptions, so nothing is
  // waiting to be caught.
  EXPECT_EQ(pdf_catch(p.get()), 0);
  Shell("qpdf --check '" + pdf + "' 2>&1");
  EXPECT_EQ(PageSizes(pdf).size(), 1u);
}

TEST(PdfLib, EmptyDocumentAndUtf16Names) {
  // "Scan ä€𝄞.pdf" in UTF-16, host order, with and without a byte-order mark.
  const std::u16string name16 = u"/Scan \u00e4\u20ac\U0001D11E.pdf";
  const std::string utf8 = Temp("Scan \xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E.pdf");
  std::u16string full;
  // The cast to uint8_t keeps a byte above 127 from turning negative before it is widened.
  for (char c : Temp("")) full += char16_t(uint8_t(c));
  // The closing slash goes because name16 brings its own.
  full.pop_back();
  full += name16;
  for (const std::u16string& n : {full, u"\uFEFF" + full}) {
    // Without this the second round could pass on the file left by the first.
    std::remove(utf8.c_str());
    Pdf p = NewPdf();
    // The length counts bytes, two for each UTF-16 unit. It must be given because ASCII characters
    // in UTF-16 contain zero bytes.
    ASSERT_EQ(PDF_begin_document(p.get(), reinterpret_cast<const char*>(n.data()), int(n.size() * 2), ""), 1);
    PDF_end_document(p.get(), "");
    Shell("qpdf --check '" + utf8 + "' 2>&1");
    // poppler refuses documents without pages; qpdf reads them.
    EXPECT_EQ(Shell("qpdf --show-npages '" + utf8 + "'"), "0\n");
  }
  // Half of a surrogate pair stands for no character and has no UTF-8 form, so the name is
  // refused.
  const std::u16string lone = u"x\xD800.pdf";
  Pdf p = NewPdf();
  EXPECT_EQ(PDF_begin_document(p.get(), reinterpret_cast<const char*>(lone.data()), int(lone.size() * 2), ""), -1);
  EXPECT_EQ(PDF_begin_document(p.get(), Temp("no/such/folder.pdf").c_str(), 0, ""), -1);
}

// One call inside the exception frame: 1 when it raised.
template <typename Call>
int Raises(PDF* p, Call call) {
  // setjmp gives 0 at first and non-zero after a jump back, which skips the call and goes on to
  // pdf_catch. It must stand in this function, which is still active while the call runs. The jump
  // runs no destructors, so callers build their strings before they enter.
  if (setjmp(pdf_jbuf(p)->jbuf) == 0) call();
  return pdf_catch(p);
}

TEST(PdfLib, CallsOutOfPlaceRaiseIntoTheFrame) {
  const std::string jpeg = Jpeg("frame.jpg", "");
  Pdf p = NewPdf();
  PDF* pdf = p.get();
  EXPECT_EQ(Raises(pdf, [&] { PDF_begin_page_ext(pdf, 0, 0, ""); }), 1);
  EXPECT_EQ(Raises(pdf, [&] { PDF_set_parameter(pdf, "compatibility", "1.7"); }), 1);
  // A caught exception does not spoil the handle: a valid call after two raises still works.
  EXPECT_EQ(Raises(pdf, [&] { PDF_set_parameter(pdf, "compatibility", "1.4"); }), 0);
  const std::string file = Temp("frame.pdf");
  EXPECT_EQ(Raises(pdf, [&] { PDF_begin_document(pdf, file.c_str(), 0, ""); }), 0);
  EXPECT_EQ(Raises(pdf, [&] { PDF_create_pvf(pdf, "v", 0, jpeg.data(), jpeg.size(), ""); }), 0);
  EXPECT_EQ(Raises(pdf, [&] { PDF_create_pvf(pdf, "v", 0, jpeg.data(), jpeg.size(), ""); }), 1);
  // A JPEG has just one page. Asking for another raises even under the "return" policy, unlike a
  // picture that is merely refused.
  EXPECT_EQ(Raises(pdf, [&] { PDF_load_image(pdf, "auto", "v", 0, "page 2"); }), 1);
  EXPECT_EQ(Raises(pdf, [&] { PDF_fit_image(pdf, 0, 0, 0, ""); }), 1);
  EXPECT_EQ(Raises(pdf, [&] { PDF_end_page_ext(pdf, ""); }), 1);
  // The page stays open after its failed end; the two checks that follow depend on that.
  EXPECT_EQ(Raises(pdf, [&] {
              PDF_begin_page_ext(pdf, 0, 0, "");
              PDF_end_page_ext(pdf, "");  // no size given, none adjusted
            }),
            1);
  EXPECT_EQ(Raises(pdf, [&] { PDF_end_document(pdf, ""); }), 1);  // still inside the page
  // The open page gets its size from the image it shows.
  EXPECT_EQ(Raises(pdf, [&] {
              // The virtual file "v" is still there: neither the refused second create nor the
              // failed load removed it.
              const int image = PDF_load_image(pdf, "auto", "v", 0, "");
              PDF_fit_image(pdf, image, 0, 0, "adjustpage");
              PDF_end_page_ext(pdf, "");
              PDF_end_document(pdf, "");
            }),
            0);
  Shell("qpdf --check '" + file + "' 2>&1");
}

TEST(PdfLib, ErrorsWithoutAFrameOrUnderTheExceptionPolicy) {
  // The exception policy raises where "return" answers -1.
  Pdf strict = NewPdf("exception");
  const std::string missing = Temp("no/such/folder.pdf");
  EXPECT_EQ(Raises(strict.get(), [&] { PDF_begin_document(strict.get(), missing.c_str(), 0, ""); }), 1);
  // An exception without a frame leaves only PDF_delete of use.
  Pdf p = NewPdf();
  PDF_begin_page_ext(p.get(), 0, 0, "");
  // The path is a good one, so the -1 comes from the state of the handle.
  EXPECT_EQ(PDF_begin_document(p.get(), Temp("after.pdf").c_str(), 0, ""), -1);
  // NewPdf makes this very call with success; here it raises because of the earlier exception that
  // found no frame.
  EXPECT_EQ(Raises(p.get(), [&] { PDF_set_parameter(p.get(), "errorpolicy", "return"); }), 1);
  // A write that fails is an exception, at the latest when the document ends.
  Pdf full = NewPdf();
  // /dev/full can be opened, but each write to it fails for lack of space, so beginning succeeds
  // and the error comes out later.
  ASSERT_EQ(PDF_begin_document(full.get(), "/dev/full", 0, ""), 1);
  EXPECT_EQ(Raises(full.get(), [&] { PDF_end_document(full.get(), ""); }), 1);
}

}  // namespace
