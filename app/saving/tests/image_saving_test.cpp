// Tests of saving: compressions kept in place, the parameters by page type, error texts, whole-or-nothing writes, OCR documents.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <sys/stat.h>

#include "KxImgProc.h"
#include "saving/image_saving.h"
#include "saving_fixture.h"

namespace {

using namespace savingtest;

// Checks saving by writing real files into a folder per test and reading them back: their
// compression, page count, size, resolution, permissions and text. The tables at the top pin the
// choice of compression and the error texts, and the later tests run saveInPlace and
// saveImageOrOcr on good, damaged and unwritable targets. Several tests end by counting the files
// in the folder, since a forgotten temporary file would show up there. That count holds only if
// nothing else writes into the folder.
std::string utf8(const QString& s) { return s.toStdString(); }

// Gives -1 for a file that cannot be opened as TIFF, which no page count can equal.
int tiffPages(const QString& file) {
  KxTiffReader reader = nullptr;
  if (KxImgFmt_OpenTiffReader(utf8(file).c_str(), &reader) != KXBASE_ERR_OK) return -1;
  uint32_t count = 0;
  KxImgFmt_GetTiffPageCount(reader, &count);
  KxImgFmt_CloseTiffReader(reader);
  return static_cast<int>(count);
}

// Writes pages of the image with one compression into a TIFF file.
void writeTiff(const QString& file, KxImage image, uint32_t compression, int pages) {
  KxTiffWriter writer = nullptr;
  ASSERT_EQ(KxImgFmt_OpenTiffWriter(utf8(file).c_str(), &writer), KXBASE_ERR_OK);
  // Quality 80, unit 2 (inch) and 200 by 200 dpi; the in-place test expects the 200 back after the
  // page is replaced.
  KxTiffSaveInfo info{compression, 80, 2, 200, 200};
  for (int i = 0; i < pages; ++i) EXPECT_EQ(KxImgFmt_SaveImageToTiffWriter(writer, image, &info), KXBASE_ERR_OK);
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(KxImgFmt_CloseTiffWriter(writer), KXBASE_ERR_OK);
}

TEST(ImageSaving, TiffCompressionFollowsThePageType) {
  // Each row sets the choice of the other page type to a different value, so mixing up the two
  // would give a wrong tag: {true, 1, 2} must give 5, while reading compClr would give 4. The
  // choices 0, 3 and -1 must all end as no compression.
  const struct {
    bool binary;
    int bw, clr;
    uint32_t tag;
  } rows[] = {{true, 1, 2, 5}, {true, 2, 1, 4}, {true, 0, 2, 1}, {true, 3, 1, 1},
              {false, 2, 1, 5}, {false, 1, 2, 7}, {false, 2, 0, 1}, {false, 1, -1, 1}};
  for (const auto& row : rows)
    EXPECT_EQ(tiffCompressionFor(row.binary, row.bw, row.clr), row.tag)
        << row.binary << " " << row.bw << " " << row.clr;
  SaveParam param;
  param.jpegQuality = 55;
  param.tiffCompBW = 2;
  param.tiffCompClr = 2;
  param.tiffQuality = 33;
  // The temporary image lives until the end of the full expression, so the handle from get() is
  // valid during the call.
  const KxImgFmtSaveInfo binary = saveInfoFor(makeImage(KXBASE_IMGTYPE_BINARY).get(), param);
  const KxImgFmtSaveInfo colour = saveInfoFor(makeImage(KXBASE_IMGTYPE_RGB).get(), param);
  EXPECT_EQ(binary.tiffCompression, 4u);
  EXPECT_EQ(colour.tiffCompression, 7u);
  EXPECT_EQ(colour.jpegQuality, 55u);
  EXPECT_EQ(colour.tiffJpegQuality, 33u);
}

TEST(ImageSaving, ErrorTexts) {
  const struct {
    int code;
    const char* text;
  } rows[] = {{2, "Out of memory"},
              {4, "Insufficient access rights"},
              {9, "File does not exist"},
              {10, "Failed to load dynamic library"},
              {11, "File data error"},
              {0x2001, "Image format processing error"},
              {0x3001, "Image processing failed"},
              {0x3002, "Ocr init failed"},
              {0x3003, "Ocr failed"},
              {1, "Failed"},
              {3, "Failed"},
              {0x3004, "Failed"}};
  for (const auto& row : rows) EXPECT_EQ(errorCodeText(row.code), QString(row.text)) << row.code;
}

TEST(ImageSaving, InPlaceTiffKeepsItsFirstPagesCompressionAsOnePage) {
  const QString dir = folder("in-place-tiff");
  const struct {
    uint32_t type, compression;
    const char* scheme;
  } rows[] = {{KXBASE_IMGTYPE_BINARY, 4, "CCITT Group 4"},
              {KXBASE_IMGTYPE_GRAY, 5, "LZW"},
              {KXBASE_IMGTYPE_RGB, 7, "JPEG"},
              {KXBASE_IMGTYPE_GRAY, 1, "None"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.scheme);
    const QString file = dir + QString("page-%1.tif").arg(row.compression);
    Image original = makeImage(row.type);
    // Two pages go in, so the single page expected below proves that the file was replaced and not
    // added to.
    writeTiff(file, original.get(), row.compression, 2);
    ASSERT_EQ(tiffCompression(file), row.scheme);
    // The new size shows that the page read back is the edited one.
    Image edited = makeImage(row.type, 80, 30);
    EXPECT_EQ(saveInPlace(edited.get(), utf8(file)), KXBASE_ERR_OK);
    EXPECT_EQ(tiffCompression(file), row.scheme);
    EXPECT_EQ(tiffPages(file), 1);
    Image back = loadImage(file);
    ASSERT_TRUE(back);
    KxImageInfo info{};
    KxBase_GetImageInfo(back.get(), &info);
    EXPECT_EQ(info.width, 80u);
    uint32_t xDpi = 0, yDpi = 0;
    KxBase_GetImageDpi(back.get(), &xDpi, &yDpi);
    EXPECT_EQ(xDpi, 200u);
  }
  // One file per row, as the compression in the name differs in each: 4, 5, 7 and 1.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 4) << "temporary files left";
}

TEST(ImageSaving, AnUnreadableTiffIsWrittenWithLzwAndOtherFilesWithTheirDefaults) {
  const QString dir = folder("in-place-other");
  // The extension is in capitals, so the test also covers that the TIFF path does not depend on
  // its case.
  QFile garbage(dir + "broken.TIF");
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("not a tiff at all");
  garbage.close();
  Image page = makeImage(KXBASE_IMGTYPE_BINARY);
  EXPECT_EQ(saveInPlace(page.get(), utf8(dir + "broken.TIF")), KXBASE_ERR_OK);
  EXPECT_EQ(tiffCompression(dir + "broken.TIF"), "LZW");

  // None of these files exists yet, so an in-place save must also manage without an old file to
  // replace.
  for (const char* name : {"page.jpg", "page.png", "page.bmp", "page.pgm"}) {
    Image gray = makeImage(KXBASE_IMGTYPE_GRAY);
    EXPECT_EQ(saveInPlace(gray.get(), utf8(dir + name)), KXBASE_ERR_OK) << name;
    uint32_t type = 0;
    EXPECT_EQ(KxImgFmt_GetImgFmtType(utf8(dir + name).c_str(), &type), KXBASE_ERR_OK) << name;
  }
  // An extension no writer knows is refused and leaves nothing behind.
  EXPECT_EQ(saveInPlace(page.get(), utf8(dir + "page.xyz")), KXBASE_ERR_INVALIDARG);
  // broken.TIF and the four files of the loop; page.xyz must not be among them.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 5);
}

TEST(ImageSaving, AFailedWriteLeavesTheOriginalByteForByte) {
  const QString dir = folder("failing");
  Image small = makeImage(KXBASE_IMGTYPE_GRAY);
  for (const char* name : {"page.tif", "page.jpg", "page.png"}) {
    SCOPED_TRACE(name);
    const QString file = dir + name;
    ASSERT_EQ(KxImgFmt_SaveImage(small.get(), 0, nullptr, utf8(file).c_str()), KXBASE_ERR_OK);
    const QByteArray before = bytes(file);
    Image big = makeImage(KXBASE_IMGTYPE_RGB, 600, 600, true);
    int code = 0;
    {
      // The limit ends with this block, so it affects the save alone and not the reading and
      // comparing that follow.
      FileSizeLimit limit(8192);
      code = saveInPlace(big.get(), utf8(file));
    }
    EXPECT_NE(code, KXBASE_ERR_OK);
    EXPECT_EQ(bytes(file), before);
  }
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 3) << "temporary files left";

  // A folder that cannot be written: the path runs through a regular file.
  const std::string under = utf8(dir + "page.png/sub/new.jpg");
  // Here mkstemps itself fails, so the refusal comes from writeReplacing before any encoder runs.
  const int code = saveImageOrOcr(small.get(), nullptr, false, under);
  EXPECT_EQ(code, KXBASE_ERR_ACCESSDENIED);
  EXPECT_EQ(errorCodeText(code), "Insufficient access rights");
}

TEST(ImageSaving, AReplacedFileKeepsItsPermissions) {
  const QString dir = folder("permissions");
  Image page = makeImage(KXBASE_IMGTYPE_RGB);
  const QString file = dir + "page.jpg";
  ASSERT_EQ(saveImageOrOcr(page.get(), nullptr, false, utf8(file)), KXBASE_ERR_OK);
  struct stat st {};
  ASSERT_EQ(stat(utf8(file).c_str(), &st), 0);
  // The mask is read by setting it and putting it back; with 022 the new file must have 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  // 0640 differs from the 0644 that a mask of 022 gives a new file, so the last check can tell a
  // kept mode from a fresh one.
  chmod(utf8(file).c_str(), 0640);
  ASSERT_EQ(saveInPlace(page.get(), utf8(file)), KXBASE_ERR_OK);
  ASSERT_EQ(stat(utf8(file).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(ImageSaving, SavingWithOcrWritesTheRecognisedDocument) {
  const QString dir = folder("ocr");
  Image page = loadImage(knownWordsPage());
  ASSERT_TRUE(page);
  // Over an older file of the name, as save-as may.
  QFile old(dir + "words.pdf");
  // The old content is no PDF, so finding the words below shows that it was replaced.
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("older");
  old.close();
  ASSERT_EQ(saveImageOrOcr(page.get(), nullptr, true, utf8(dir + "words.pdf")), KXBASE_ERR_OK);
  const std::string text = pdfText(dir + "words.pdf");
  for (const char* word : {"quick", "brown", "jumps", "river"}) EXPECT_NE(text.find(word), std::string::npos) << text;
  EXPECT_EQ(ocr_fixture::pdf_pages(utf8(dir + "words.pdf")), 1);
  // A kind the engines cannot write is refused and leaves nothing.
  EXPECT_NE(saveImageOrOcr(page.get(), nullptr, true, utf8(dir + "words.docx")), KXBASE_ERR_OK);
  // Only the document of the first save may be there: neither words.docx nor a temporary file.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"words.pdf"});
}

}  // namespace
