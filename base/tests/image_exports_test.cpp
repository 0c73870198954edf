// The image functions are reachable by their plain C names in libRyBase.so,
// and the library exports nothing but KxBase_* functions.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

const char* const kImageExports[] = {
    "KxBase_CreateImage", "KxBase_CreateImageWithData", "KxBase_CreateImageFromData", "KxBase_CloneImage",
    "KxBase_CopyImage", "KxBase_DestroyImage", "KxBase_GetImageInfo", "KxBase_GetImageData",
    "KxBase_GetImageROI", "KxBase_SetImageROI", "KxBase_ResetImageROI", "KxBase_GetImageDpi",
    "KxBase_SetImageDpi", "KxBase_ImageFlip", "KxBase_ImageMirror", "KxBase_ImageRotate180",
    "KxBase_ImageRotateLeft", "KxBase_ImageRotateRight", "KxBase_ImageRotateLeftMirror",
    "KxBase_ImageRotateRightMirror", "KxBase_ImageGrayscale", "KxBase_ReverseImage", "KxBase_CreateDIBFile",
    "KxBase_CreateDIBStream", "KxBase_DestroyStream", "KxBase_CreateImageFromFile",
    "KxBase_CreateImageFromStream", "KxBase_CreateImageFromHBITMAP", "KxBase_GetHBITMAPOfImage",
    "KxBase_CreateHBITMAPFromImage", "KxBase_CreateDIBFromImage"};

TEST(ImageExports, PlainCNamesAndNothingElse) {
  // By full path: under the sanitizer dlopen's caller is its runtime, whose
  // search path does not hold our folder.
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string path(self);
  path = path.substr(0, path.rfind('/') + 1) + "libRyBase.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : kImageExports) EXPECT_NE(dlsym(lib, name), nullptr) << name;
  Dl_info info{};
  ASSERT_NE(dladdr(dlsym(lib, "KxBase_CreateImage"), &info), 0);
  std::string command = std::string("nm -D --defined-only '") + info.dli_fname + "'";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[512];
  int exported = 0;
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, name;
    fields >> address >> kind >> name;
    if (name.empty()) continue;  // undefined-size lines of the dynamic section
    ++exported;
    EXPECT_EQ(name.rfind("KxBase_", 0), 0u) << "exported: " << name;
    EXPECT_EQ(kind, "T") << name;
  }
  EXPECT_EQ(pclose(p), 0);
  EXPECT_GE(exported, int(sizeof kImageExports / sizeof kImageExports[0]));
  dlclose(lib);
}

}  // namespace
