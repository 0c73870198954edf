// Every transform on every pixel type against ImageMagick's own, through BMP
// files written by the library.
#include "KxBase.h"
#include "image_test_util.h"
#include "image_tool_util.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Types 4 and 6 have no bitmap: they are written through 3 and 5.
void WriteAnyType(KxImage image, const std::string& file) {
  const uint32_t type = InfoOf(image).type;
  if (type != KXBASE_IMGTYPE_RGB && type != KXBASE_IMGTYPE_RGBA) {
    WriteBmp(image, file);
    return;
  }
  KxImage clone = nullptr;
  // Taking one from the type leads from 4 to 3 and from 6 to 5.
  ASSERT_EQ(KxBase_CloneImage(image, type - 1, 0, &clone), KXBASE_ERR_OK);
  WriteBmp(clone, file);
  KxBase_DestroyImage(clone);
}

TEST(ImageTransformsMagick, SamePixelsAsImageMagick) {
  // ImageMagick turns clockwise for positive angles, so a left turn is -90.
  struct Op {
    const char* name;
    int (*fn)(KxImage, KxImage);
    bool swapped;
    const char* magick;
  } ops[] = {{"flip", KxBase_ImageFlip, false, "-flip"},
             {"mirror", KxBase_ImageMirror, false, "-flop"},
             {"half", KxBase_ImageRotate180, false, "-rotate 180"},
             {"left", KxBase_ImageRotateLeft, true, "-rotate -90"},
             {"right", KxBase_ImageRotateRight, true, "-rotate 90"},
             {"leftmirror", KxBase_ImageRotateLeftMirror, true, "-transverse"},
             {"rightmirror", KxBase_ImageRotateRightMirror, true, "-transpose"}};
  std::mt19937 rng(17);
  for (uint32_t type = 1; type <= 6; ++type) {
    const uint32_t w = 45, h = 27;
    // Odd types get origin 2 and even ones origin 1, so sources of both row orders are read.
    ImagePtr src = MakeImage(w, h, type, type % 2 + 1);
    FillRandom(src.get(), rng);
    const std::string in = "src" + std::to_string(type) + ".bmp";
    WriteAnyType(src.get(), in);
    std::string script;
    for (const Op& op : ops) {
      const std::string base = std::string(op.name) + std::to_string(type);
      // Quarter turns and diagonal mirrors need a 27 x 45 destination for the 45 x 27 source.
      ImagePtr dst = op.swapped ? MakeImage(h, w, type, 1) : MakeImage(w, h, type, 2);
      ASSERT_EQ(op.fn(src.get(), dst.get()), KXBASE_ERR_OK);
      WriteAnyType(dst.get(), base + "-ours.bmp");
      // Each conversion runs only if the one before succeeded, so a single failure reaches the
      // exit status that RunCommand checks.
      script += "convert " + in + " " + op.magick + " " + base + "-magick.bmp && ";
    }
    // The closing "true" completes the trailing "&&".
    RunCommand(script + "true");
    // A second loop is needed because the reference files exist only once the script has run.
    for (const Op& op : ops) {
      const std::string base = std::string(op.name) + std::to_string(type);
      EXPECT_EQ(ImageMagickDifference(base + "-ours.bmp", base + "-magick.bmp"), 0) << base;
    }
  }
}

}  // namespace
