// GIF: frames centred on the canvas with their delays and one loop marker
// (giftext, identify), and the reader's compositing frame by frame.
#include "fmt_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A one-colour RGB image.
Image Solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  KxImage image = nullptr;
  EXPECT_EQ(KxBase_CreateImage(w, h, KXBASE_IMGTYPE_RGB, 1, &image), 0);
  uint8_t* data = nullptr;
  KxBase_GetImageData(image, &data);
  const KxImageInfo ii = InfoOf(image);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // Rows are found through widthStep because they may be padded beyond w * 3 bytes.
      uint8_t* p = data + y * ii.widthStep + x * 3;
      p[0] = r, p[1] = g, p[2] = b;
    }
  return Image(image);
}

TEST(Gif, frames_are_centred_on_the_first_frames_canvas_with_their_delays) {
  const std::string file = TempPath("anim.gif");
  KxGifWriter writer = nullptr;
  ASSERT_EQ(KxImgFmt_OpenGifWriter(file.c_str(), nullptr, &writer), 0);
  // The first frame fixes the canvas at 400 x 300. The second is wider and lower than that, so it
  // is cropped at the sides and padded above and below; the third is smaller both ways.
  Image first = Solid(400, 300, 0, 0, 255);
  Image second = MakeImage(600, 200, KXBASE_IMGTYPE_BGR, KXBASE_IMGORIGIN_BOTTOM);
  Image third = MakeImage(20, 10, KXBASE_IMGTYPE_BINARY);
  ASSERT_EQ(KxImgFmt_SaveImageToGifWriter(writer, 50, 0x0000FF, first.get()), 0);
  // Centring puts the second frame at (400 - 600) / 2 = -100 across and (300 - 200) / 2 = 50 down.
  // The colour 0x0000FF fills the rest and reads back as red, so red is the low byte.
  ASSERT_EQ(KxImgFmt_SaveImageToGifWriter(writer, 55, 0x0000FF, second.get()), 0);
  ASSERT_EQ(KxImgFmt_SaveImageToGifWriter(writer, 9, 0xFFFFFFFF, third.get()), 0);
  ASSERT_EQ(KxImgFmt_CloseGifWriter(writer), 0);

  // Delays are given in milliseconds but stored in hundredths of a second, rounded down: 50 and 55
  // both become 5, and 9 becomes 0.
  EXPECT_EQ(Shell("identify -format '%W %H %T,' '" + file + "'"), "400 300 5,400 300 5,400 300 0,");
  const std::string bytes = ReadFile(file);
  EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
  size_t loops = 0;
  // The ++at steps past the start of a match; without it find would return the same place forever.
  for (size_t at = 0; (at = bytes.find("NETSCAPE2.0", at)) != std::string::npos; ++at) ++loops;
  EXPECT_EQ(loops, 1u);
  // The length 15 is 11 letters plus 4 bytes and has to be given, since the literal would
  // otherwise end at its first zero. The two zeros are the loop count, which means repeat without
  // end.
  EXPECT_NE(bytes.find(std::string("NETSCAPE2.0\x03\x01\x00\x00", 15)), std::string::npos);
  EXPECT_NE(Shell("giftext '" + file + "' 2>&1").find("Image #3"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // Either read bit, group or others, satisfies the check.
  EXPECT_NE(st.st_mode & 0044, 0u) << "a saved picture is readable by others, as the umask allows";

  KxGifLoadInfo info{};
  KxGifReader reader = nullptr;
  ASSERT_EQ(KxImgFmt_OpenGifReader(file.c_str(), &info, &reader), 0);
  EXPECT_EQ(info.imageCount, 3u);
  EXPECT_EQ(info.width, 400u);
  KxImage frame = nullptr;
  uint32_t interval = 0;
  ASSERT_EQ(KxImgFmt_LoadImageFromGifReader(reader, 1, &interval, 0, 0, &frame), 0);
  Image holder(frame);
  // The 55 ms asked for comes back as 50, the value left after rounding to hundredths.
  EXPECT_EQ(interval, 50u);
  EXPECT_EQ(InfoOf(frame).type, KXBASE_IMGTYPE_RGB);
  const std::vector<uint8_t> px = Rgba(frame);
  // Rgba packs 4 bytes a pixel on a canvas 400 wide; the lambda returns the first three and drops
  // alpha.
  auto at = [&](uint32_t x, uint32_t y) { return std::vector<uint8_t>(&px[(y * 400 + x) * 4], &px[(y * 400 + x) * 4 + 3]); };
  // Rows 0-49 and 250-299 are the red background; the middle shows image
  // columns 100 to 499 (the gradient's red byte grows with x).
  // giflib's quantiser keeps 5 bits a channel: 255 comes back as 248.
  EXPECT_EQ(at(200, 10), (std::vector<uint8_t>{248, 0, 0}));
  EXPECT_EQ(at(200, 290), (std::vector<uint8_t>{248, 0, 0}));
  const std::vector<uint8_t> left = at(0, 100), right = at(399, 100);
  // Canvas column 0 shows image column 100, whose red is 100 * 255 / 599 = 42; column 399 shows
  // image column 499 with 212. The tolerance of 12 leaves room for the colours lost in the
  // quantiser.
  EXPECT_NEAR(left[0], 100 * 255 / 599, 12);
  EXPECT_NEAR(right[0], 499 * 255 / 599, 12);
  KxImgFmt_CloseGifReader(reader);
}

TEST(Gif, the_reader_composites_frames_forward_and_rewinds) {
  const std::string file = TempPath("three.gif");
  // Frame 2 is transparent except one blue pixel: frame 1 shows through.
  Shell("convert -delay 7 -size 4x4 xc:red -delay 12 xc:lime \\( -size 4x4 xc:none -fill blue -draw 'point 1,1' \\) "
        "-loop 0 '" + file + "'");
  KxGifReader reader = nullptr;
  KxGifLoadInfo info{};
  ASSERT_EQ(KxImgFmt_OpenGifReader(file.c_str(), &info, &reader), 0);
  ASSERT_EQ(info.imageCount, 3u);
  // Four retrievals from three frames: the last one has to wrap round to frame 0.
  uint32_t seen[4];
  // The loop variable is a reference because the reader writes the index of the frame it returned
  // into it.
  for (uint32_t& index : seen) {
    KxImage frame = nullptr;
    ASSERT_EQ(KxImgFmt_RetrieveImageFromGifReader(reader, &index, nullptr, 0, 0, &frame), 0);
    KxBase_DestroyImage(frame);
  }
  EXPECT_EQ(std::vector<uint32_t>(seen, seen + 4), (std::vector<uint32_t>{0, 1, 2, 0}));
  KxImage frame = nullptr;
  uint32_t interval = 0;
  ASSERT_EQ(KxImgFmt_LoadImageFromGifReader(reader, 2, &interval, KXBASE_IMGTYPE_RGBA, 0, &frame), 0);
  Image holder(frame);
  const std::vector<uint8_t> px = Rgba(frame);
  // Pixel (1,1) of the 4-pixel-wide frame starts at byte (1 * 4 + 1) * 4 = 20. It is the blue
  // point; pixel 0 on the next line is the lime of frame 1 seen through the transparent part.
  EXPECT_EQ(std::vector<uint8_t>(px.begin() + 20, px.begin() + 24), (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
  KxImage back = nullptr;
  // Going from frame 2 back to frame 0 cannot be done by painting further frames on top, so the
  // reader has to start over.
  ASSERT_EQ(KxImgFmt_LoadImageFromGifReader(reader, 0, &interval, 0, 0, &back), 0);
  Image backHolder(back);
  // The delay of 7 hundredths is reported as 70 ms.
  EXPECT_EQ(interval, 70u);
  // A red byte of 255 tells this frame from the lime one, whose red is 0.
  EXPECT_EQ(Rgba(back)[0], 255);
  EXPECT_EQ(KxImgFmt_LoadImageFromGifReader(reader, 3, nullptr, 0, 0, &back), 3);
  KxImgFmt_CloseGifReader(reader);

  uint32_t ignored = 0;
  // Without an image pointer the call only fills the info record; also passing the third argument,
  // as the next line does, is refused with 3.
  EXPECT_EQ(KxImgFmt_LoadGifImage(file.c_str(), &info, nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(KxImgFmt_LoadGifImage(file.c_str(), &info, &ignored, 0, 0, nullptr), 3);
  Image small = MakeImage(4, 4, KXBASE_IMGTYPE_RGB);
  ASSERT_EQ(KxImgFmt_SavePngImage(small.get(), nullptr, TempPath("p.png").c_str()), 0);
  int flag = 0;
  // A PNG makes the check return 11 and leaves the flag at 0.
  EXPECT_EQ(KxImgFmt_CheckGifFile(TempPath("p.png").c_str(), &flag), 11);
  EXPECT_EQ(flag, 0);
  // A screen descriptor and no frame.
  WriteFile(TempPath("empty.gif"), std::string("GIF89a\x04\x00\x04\x00\x00\x00\x00\x3b", 14));
  // A file without a frame is turned away when it is opened, so no reader with zero frames comes
  // out of it.
  EXPECT_EQ(KxImgFmt_OpenGifReader(TempPath("empty.gif").c_str(), nullptr, &reader), 11);
}

// A GIF with a two-colour global map and one 1 x 1 frame on a screen of the
// given size.
std::string TinyGif(uint32_t width, uint32_t height) {
  std::string g = "GIF89a";
  // Sizes are 16-bit with the low byte first: 300 would be written as 2C 01. A value above 65535
  // would lose its upper bits.
  g += char(width & 0xFF), g += char(width >> 8), g += char(height & 0xFF), g += char(height >> 8);
  g += std::string("\x80\0\0" "\0\0\0\xff\xff\xff", 9);
  // The lengths 9 and 16 are given because both literals contain zero bytes. This part is the
  // 10-byte frame descriptor, 5 bytes of image data and the closing byte; the frame stays 1 x 1
  // whatever the screen size.
  g += std::string("\x2c\0\0\0\0\x01\0\x01\0\0" "\x02\x02\x44\x01\0" "\x3b", 16);
  return g;
}

TEST(Gif, a_screen_of_billions_of_pixels_is_refused_before_its_canvas_is_made) {
  const std::string small = TempPath("tiny.gif"), huge = TempPath("huge.gif");
  WriteFile(small, TinyGif(1, 1));
  WriteFile(huge, TinyGif(65535, 65535));
  KxImage image = nullptr;
  // The tiny file differs from the huge one in its screen size alone. That it loads shows the
  // other bytes are sound, so the refusal below can only come from the size.
  ASSERT_EQ(KxImgFmt_LoadGifImage(small.c_str(), nullptr, nullptr, 0, 0, &image), 0);
  Image holder(image);
  EXPECT_EQ(InfoOf(image).width, 1u);
  // Cleared so that the last check can tell whether the refused load handed anything back; the
  // holder still owns the first image.
  image = nullptr;
  EXPECT_EQ(KxImgFmt_LoadGifImage(huge.c_str(), nullptr, nullptr, 0, 0, &image), 11);
  EXPECT_EQ(image, nullptr);
}

// Each frame of ours as RGBA against ImageMagick's coalesced frame: colour
// where the canvas is painted, and transparency where it is not.
void ExpectFramesAsMagickCoalesces(const std::string& file, uint32_t frames, uint32_t w, uint32_t h) {
  const std::string all = Shell("convert '" + file + "' -coalesce -depth 8 rgba:-");
  // The frames come back to back as raw RGBA, 4 * 12 * 12 * 4 = 2304 bytes for four frames of 12 x
  // 12. The loop indexes into this string, so a wrong size must stop the helper here.
  ASSERT_EQ(all.size(), size_t(frames) * w * h * 4);
  KxGifReader reader = nullptr;
  ASSERT_EQ(KxImgFmt_OpenGifReader(file.c_str(), nullptr, &reader), 0);
  for (uint32_t f = 0; f < frames; ++f) {
    SCOPED_TRACE(f);
    KxImage frame = nullptr;
    ASSERT_EQ(KxImgFmt_LoadImageFromGifReader(reader, f, nullptr, KXBASE_IMGTYPE_RGBA, 0, &frame), 0);
    Image holder(frame);
    const std::vector<uint8_t> ours = Rgba(frame);
    size_t differ = 0;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
      // Pixel i of frame f lies after f whole frames: for f = 2 and i = 5 at 12 x 12 this is byte
      // (288 + 5) * 4 = 1172.
      const uint8_t* m = reinterpret_cast<const uint8_t*>(all.data()) + (size_t(f) * w * h + i) * 4;
      const uint8_t* o = &ours[i * 4];
      // Where ImageMagick has alpha 0 only our alpha is compared, because the colour under a fully
      // transparent pixel means nothing. Elsewhere all four bytes must match.
      if (m[3] == 0 ? o[3] != 0 : (o[0] != m[0] || o[1] != m[1] || o[2] != m[2] || o[3] != m[3])) ++differ;
    }
    // Differences are counted and checked once a frame, so a bad frame gives one failure and not
    // one for each pixel.
    EXPECT_EQ(differ, 0u);
  }
  KxImgFmt_CloseGifReader(reader);
}

TEST(Gif, frames_are_composited_as_gif_says_with_their_own_colours_and_disposal) {
  const std::string file = TempPath("dispose.gif");
  // Each frame has its own colour table; the blue square is cleared after
  // it, the lime one undone, the yellow one shows holes of transparency.
  Shell("convert -dispose none -size 12x12 xc:red -dispose background \\( -size 6x6 xc:blue -repage +2+2 \\) "
        "-dispose previous \\( -size 6x6 xc:lime -repage +5+5 \\) -dispose none "
        "\\( -size 4x4 xc:yellow -fill none -draw 'color 1,1 point' -repage +0+0 \\) "
        "-loop 0 '" + file + "'");
  // The blue square covers pixels 2 to 7 and the lime one 5 to 10, so they overlap: a disposal
  // that is left out or done at the wrong moment changes a later frame.
  ExpectFramesAsMagickCoalesces(file, 4, 12, 12);
}

TEST(Gif, frames_outside_the_screen_or_cut_short_change_nothing) {
  const std::string file = TempPath("outside.gif");
  Shell("convert -size 8x8 xc:red \\( -size 4x4 xc:blue -repage +2+2 \\) -loop 0 '" + file + "'");
  std::string bytes = ReadFile(file);
  // The second frame's descriptor, moved wholly off the 8 x 8 screen.
  const std::string at(std::string("\x2c\x02\x00\x02\x00\x04\x00\x04\x00", 9));
  const size_t desc = bytes.find(at);
  // The writes below index from desc, so a descriptor that was not found must end the test here.
  ASSERT_NE(desc, std::string::npos);
  // Offsets 1 and 3 are the low bytes of the left and top positions; 100 is far beyond the 8-pixel
  // screen.
  bytes[desc + 1] = 100;
  bytes[desc + 3] = 100;
  WriteFile(file, bytes);
  KxGifReader reader = nullptr;
  ASSERT_EQ(KxImgFmt_OpenGifReader(file.c_str(), nullptr, &reader), 0);
  KxImage first = nullptr, second = nullptr;
  ASSERT_EQ(KxImgFmt_LoadImageFromGifReader(reader, 0, nullptr, 0, 0, &first), 0);
  Image h1(first);
  ASSERT_EQ(KxImgFmt_LoadImageFromGifReader(reader, 1, nullptr, 0, 0, &second), 0);
  Image h2(second);
  // The second frame still counts and loads, but it paints nothing, so the canvas stays as the
  // first frame left it.
  EXPECT_EQ(Rgba(first), Rgba(second));
  KxImgFmt_CloseGifReader(reader);

  // Cut inside the second frame's data: only the whole first frame counts.
  WriteFile(file, bytes.substr(0, desc + 14));
  KxGifLoadInfo info{};
  ASSERT_EQ(KxImgFmt_OpenGifReader(file.c_str(), &info, &reader), 0);
  // The cut keeps the 10-byte descriptor and 4 bytes after it. Opening still succeeds, since a
  // broken later frame must not cost the whole ones before it.
  EXPECT_EQ(info.imageCount, 1u);
  KxImgFmt_CloseGifReader(reader);
}

}  // namespace
