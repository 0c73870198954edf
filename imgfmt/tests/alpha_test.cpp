// Alpha kept where an image has it: PNG, TIFF and 32-bit BMP files of ours
// read back (and read by ImageMagick) with the alpha saved; TIFF pages with
// unassociated alpha load unpremultiplied.
#include "fmt_test_util.h"

#include <gtest/gtest.h>

namespace {

// Sends pictures with a varying alpha through each format's save and load and compares the stored
// RGBA bytes before and after. WithAlpha makes the picture, the format table supplies the calls,
// and StoredRgba brings both sides to one channel and row order, so a load may change either
// without failing the comparison. ImageMagick and tiffinfo give a second opinion on files in the
// temporary folder.
struct Format {
  const char* name;
  const char* extension;
  int (*save)(KxImage, const char*);
  int (*load)(const char*, KxImage*);
};

const Format kFormats[] = {
    {"png", ".png", [](KxImage i, const char* f) { return KxImgFmt_SavePngImage(i, nullptr, f); },
     [](const char* f, KxImage* i) { return KxImgFmt_LoadPngImage(f, nullptr, 0, 0, i); }},
    {"tiff", ".tif", [](KxImage i, const char* f) { return KxImgFmt_SaveTiffImage(i, nullptr, f); },
     [](const char* f, KxImage* i) { return KxImgFmt_LoadTiffImage(f, nullptr, 0, 0, i); }},
    {"bmp", ".bmp", [](KxImage i, const char* f) { return KxImgFmt_SaveBmpImage(i, nullptr, f); },
     [](const char* f, KxImage* i) { return KxImgFmt_LoadBmpImage(f, nullptr, 0, 0, i); }},
};

// The picture's RGBA bytes as stored, alpha included (the base library's
// conversions carry no alpha).
std::vector<uint8_t> StoredRgba(KxImage image) {
  // Reads four bytes a pixel without checking the type, so only RGBA and BGRA images may be
  // passed.
  const KxImageInfo ii = InfoOf(image);
  uint8_t* data = nullptr;
  KxBase_GetImageData(image, &data);
  std::vector<uint8_t> out;
  for (uint32_t y = 0; y < ii.height; ++y) {
    // Rows come out top first: in a bottom-up image of 30 rows, y = 0 reads stored row 29.
    const uint8_t* p = data + size_t(ii.origin == KXBASE_IMGORIGIN_BOTTOM ? ii.height - 1 - y : y) * ii.widthStep;
    for (uint32_t x = 0; x < ii.width; ++x, p += 4) {
      const bool bgr = ii.type == KXBASE_IMGTYPE_BGRA;
      out.insert(out.end(), {bgr ? p[2] : p[0], p[1], bgr ? p[0] : p[2], p[3]});
    }
  }
  return out;
}

// MakeImage's picture with an alpha ramp written into the image itself.
Image WithAlpha(uint32_t type) {
  Image image = MakeImage(40, 30, type);
  const KxImageInfo ii = InfoOf(image.get());
  uint8_t* data = nullptr;
  KxBase_GetImageData(image.get(), &data);
  // The ramp wraps at 256: the last pixel, x = 39 and y = 29, gives 302 and is stored as 46.
  for (uint32_t y = 0; y < ii.height; ++y)
    for (uint32_t x = 0; x < ii.width; ++x) data[size_t(y) * ii.widthStep + x * 4 + 3] = uint8_t(x * 7 + y);
  return image;
}

TEST(Alpha, images_with_alpha_are_saved_with_it_and_load_back_unchanged) {
  for (const Format& f : kFormats) {
    for (uint32_t type : {KXBASE_IMGTYPE_BGRA, KXBASE_IMGTYPE_RGBA}) {
      SCOPED_TRACE(std::string(f.name) + (type == KXBASE_IMGTYPE_BGRA ? " BGRA" : " RGBA"));
      Image image = WithAlpha(type);
      const std::string file = TempPath(std::string("alpha") + f.extension);
      ASSERT_EQ(f.save(image.get(), file.c_str()), 0);
      KxImage back = nullptr;
      ASSERT_EQ(f.load(file.c_str(), &back), 0);
      Image holder(back);
      EXPECT_EQ(InfoOf(back).type, KXBASE_IMGTYPE_RGBA);
      EXPECT_EQ(StoredRgba(back), StoredRgba(image.get()));
      // The std::string makes this a comparison of text; two const char* would compare addresses.
      if (f.extension != std::string(".bmp")) {
        EXPECT_EQ(MagickRgba(file), StoredRgba(image.get()));
      }
    }
  }
  // This reads the file the loop left behind: the name is the same for both types, so it holds the
  // RGBA save, the later of the two.
  const std::string tif = TempPath("alpha.tif");
  EXPECT_NE(Shell("tiffinfo '" + tif + "' 2>&1").find("Extra Samples: 1<unassoc-alpha>"), std::string::npos);
}

TEST(Alpha, a_tiff_page_with_unassociated_alpha_loads_unpremultiplied) {
  const std::string png = TempPath("outside.png"), tif = TempPath("outside.tif");
  Image image = WithAlpha(KXBASE_IMGTYPE_RGBA);
  ASSERT_EQ(KxImgFmt_SavePngImage(image.get(), nullptr, png.c_str()), 0);
  Shell("convert '" + png + "' -define tiff:alpha=unassociated '" + tif + "'");
  // Without this check a convert that ignored the define would leave the test running on another
  // kind of alpha.
  ASSERT_NE(Shell("tiffinfo '" + tif + "' 2>&1").find("unassoc-alpha"), std::string::npos);
  KxImage back = nullptr;
  ASSERT_EQ(KxImgFmt_LoadTiffImage(tif.c_str(), nullptr, 0, 0, &back), 0);
  Image holder(back);
  EXPECT_EQ(StoredRgba(back), StoredRgba(image.get()));
}

}  // namespace
