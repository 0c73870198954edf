// Helpers of the format tests.
#include "fmt_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

// Gives the tests their outside programs, scratch files and pictures, and turns library images
// into plain bytes that can be compared with ==. The program helpers go through Shell, which hands
// the exit status to a caller that asks for it and otherwise fails the test itself. Most image
// helpers record a failed library call with EXPECT and carry on, so the test sees the failure and
// still gets a value back. Images made on the way belong to an Image holder, which destroys them
// on return.
std::string Shell(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[65536];
  // Appending by count keeps zero bytes, which MagickRgba needs because its output is raw pixels.
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  // A command ended by a signal has no exit status and counts as -1.
  const int code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  if (status != nullptr)
    *status = code;
  else
    EXPECT_EQ(code, 0) << command << "\n" << out;
  return out;
}

bool HaveProgram(const char* name) {
  int status = 0;
  // Passing &status keeps a missing program from failing the test.
  Shell(std::string("command -v ") + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

std::string TempPath(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name;
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

Image MakeImage(uint32_t width, uint32_t height, uint32_t type, uint32_t origin) {
  // The picture is drawn once as top-down RGBA; the clone at the end converts it to the wanted
  // type and origin.
  KxImage rgba = nullptr;
  EXPECT_EQ(KxBase_CreateImage(width, height, KXBASE_IMGTYPE_RGBA, KXBASE_IMGORIGIN_TOP, &rgba), 0);
  Image holder(rgba);
  uint8_t* data = nullptr;
  KxBase_GetImageData(rgba, &data);
  const KxImageInfo ii = InfoOf(rgba);
  for (uint32_t y = 0; y < height; ++y) {
    // Rows lie widthStep bytes apart, which may be more than width * 4.
    uint8_t* p = data + size_t(y) * ii.widthStep;
    for (uint32_t x = 0; x < width; ++x, p += 4) {
      if (type == KXBASE_IMGTYPE_BINARY) {
        p[0] = p[1] = p[2] = ((x / 5 + y / 5) % 2) ? 255 : 0;
      } else {
        // With width 48, x = 24 gives 24 * 255 / 47 = 130 and x = 47 gives 255; a width of 1
        // divides by 1, not by 0.
        p[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
        p[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
        p[2] = uint8_t((x / 4 + y / 4) % 2 ? 200 : 30);
      }
      p[3] = uint8_t(type == KXBASE_IMGTYPE_RGBA || type == KXBASE_IMGTYPE_BGRA ? (x * 7 + y) % 256 : 255);
    }
  }
  KxImage out = nullptr;
  EXPECT_EQ(KxBase_CloneImage(rgba, type, origin, &out), 0);
  return Image(out);
}

KxImageInfo InfoOf(KxImage image) {
  KxImageInfo ii{};
  EXPECT_EQ(KxBase_GetImageInfo(image, &ii), 0);
  return ii;
}

std::vector<uint8_t> Rgba(KxImage image) {
  KxImage clone = nullptr;
  EXPECT_EQ(KxBase_CloneImage(image, KXBASE_IMGTYPE_RGBA, KXBASE_IMGORIGIN_TOP, &clone), 0);
  Image holder(clone);
  const KxImageInfo ii = InfoOf(clone);
  uint8_t* data = nullptr;
  KxBase_GetImageData(clone, &data);
  // Rows are packed without padding, so images with different widthStep compare equal.
  std::vector<uint8_t> out;
  for (uint32_t y = 0; y < ii.height; ++y)
    out.insert(out.end(), data + size_t(y) * ii.widthStep, data + size_t(y) * ii.widthStep + ii.width * 4);
  // A source without alpha leaves the fourth byte unwritten: make it opaque.
  const KxImageInfo si = InfoOf(image);
  if (si.type != KXBASE_IMGTYPE_RGBA && si.type != KXBASE_IMGTYPE_BGRA)
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

std::vector<uint8_t> MagickRgba(const std::string& file) {
  // The [0] takes the first frame only.
  const std::string out = Shell("convert '" + file + "[0]' -depth 8 rgba:-");
  return std::vector<uint8_t>(out.begin(), out.end());
}

std::pair<uint32_t, uint32_t> DpiOf(KxImage image) {
  uint32_t x = 0, y = 0;
  EXPECT_EQ(KxBase_GetImageDpi(image, &x, &y), 0);
  return {x, y};
}

std::string LogText() {
  char folder[4096] = "";
  if (KxBase_GetLogFilePath(folder, sizeof folder) != 0) return "";
  std::string text;
  if (DIR* d = opendir(folder)) {
    // Folder and name are joined with no separator, so the folder must end in a slash.
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') text += ReadFile(std::string(folder) + e->d_name);
    closedir(d);
  }
  return text;
}
