// A watermark font file beside the library is found by its file name first;
// taking it away gives the missing-font answer.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "KxImgProc.h"

namespace {

namespace fs = std::filesystem;
using watermark_fn = int (*)(KxImage, const char*, uint32_t, uint32_t, int, int, const KxImgWatermarkFont*);

TEST(font_beside_library, is_read_from_the_librarys_folder) {
  const char* tmp = std::getenv("TMPDIR");
  ASSERT_NE(tmp, nullptr);
  const fs::path folder = fs::path(tmp) / "lib";
  fs::create_directories(folder);
  fs::copy_file(RYIMGPROC_FILE, folder / "libRyImgProc.so", fs::copy_options::overwrite_existing);
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "Beside Face.ttf",
                fs::copy_options::overwrite_existing);

  void* library = dlopen((folder / "libRyImgProc.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto watermark = reinterpret_cast<watermark_fn>(dlsym(library, "KxImgProc_AddImageWatermark"));
  ASSERT_NE(watermark, nullptr);

  KxImage image = nullptr;
  ASSERT_EQ(KxBase_CreateImage(200, 60, KXBASE_IMGTYPE_GRAY, KXBASE_IMGORIGIN_TOP, &image), 0);
  KxImgWatermarkFont font{};
  std::strcpy(font.name, "Beside Face");
  font.size = 20;
  EXPECT_EQ(watermark(image, "Beside", 0xff000000, 9, 0, 0, &font), 0);
  fs::remove(folder / "Beside Face.ttf");
  EXPECT_EQ(watermark(image, "Beside", 0xff000000, 9, 0, 0, &font), KXBASE_ERR_FAIL);
  KxBase_DestroyImage(image);
  // The library stays loaded: fontconfig, which it loaded, keeps its
  // process-wide configuration to the end.
}

}  // namespace
