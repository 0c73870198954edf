/*
 * Runs external picture tools through the shell and turns library images into DIBs and BMP files
 * that those tools can read. An image goes through PackedDibOf into global memory and from there
 * to disk in WriteBmp.
 */
#include "image_tool_util.h"

#include "image_test_util.h"

#include <winhandles/bitmap.h>
#include <winhandles/global_memory.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/wait.h>

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  // pclose gives a wait status, not an exit code; a command ended by a signal becomes -1.
  int exitCode = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  // Without a status pointer the command has to succeed.
  if (status != nullptr)
    *status = exitCode;
  else
    EXPECT_EQ(exitCode, 0) << command;
  return out;
}

std::vector<uint8_t> ImageMagickSamples(const std::string& file, bool alpha) {
  std::string out = RunCommand("convert '" + file + "[0]' -depth 8 " + (alpha ? "rgba:-" : "rgb:-"));
  return std::vector<uint8_t>(out.begin(), out.end());
}

long ImageMagickDifference(const std::string& a, const std::string& b) {
  int status = 0;
  std::string out = RunCommand("compare -metric AE '" + a + "' '" + b + "' null: 2>&1", &status);
  // compare exits with 1 when pictures merely differ, so only higher values are errors. It prints
  // the count on standard error, hence the 2>&1.
  EXPECT_LE(status, 1) << out;
  return std::strtol(out.c_str(), nullptr, 10);
}

HGLOBAL PackedDibOf(KxImage image) {
  HBITMAP bitmap = nullptr;
  EXPECT_EQ(KxBase_GetHBITMAPOfImage(image, &bitmap), KXBASE_ERR_OK);
  if (bitmap == nullptr) return nullptr;
  KxImageInfo info = InfoOf(image);
  const size_t colours = bitmap->colorCount * sizeof(RGBQUAD);
  const size_t pixels = size_t(info.widthStep) * info.height;
  // The caller owns this block and frees it with GlobalFree.
  HGLOBAL dib = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + colours + pixels);
  auto* p = static_cast<uint8_t*>(GlobalLock(dib));
  BITMAPINFOHEADER header = bitmap->header;
  uint32_t xDpi = 0, yDpi = 0;
  KxBase_GetImageDpi(image, &xDpi, &yDpi);
  // Dots per inch to pixels per metre, rounded: 96 / 0.0254 = 3779.53 gives 3780.
  header.biXPelsPerMeter = LONG(xDpi / 0.0254 + 0.5);
  header.biYPelsPerMeter = LONG(yDpi / 0.0254 + 0.5);
  std::memcpy(p, &header, sizeof header);
  std::memcpy(p + sizeof header, bitmap->colors, colours);
  std::memcpy(p + sizeof header + colours, bitmap->bits, pixels);
  GlobalUnlock(dib);
  return dib;
}

void WriteBmp(KxImage image, const std::string& file) {
  HGLOBAL dib = PackedDibOf(image);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(KxBase_CreateDIBFile(dib, file.c_str()), KXBASE_ERR_OK);
  GlobalFree(dib);
}
