// The formats library copied alone into a folder: without MuPDF and the PDF
// library beside it, PDF work answers 10 and PDF files are not recognised,
// while other formats still work. The host links no copy of its own, so the
// copy's calls stay inside the copy.
#include "KxBase.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Copies the built library into a folder under TMPDIR, or /tmp when that is unset, loads the copy
// with dlopen and calls it through functions looked up by name. The PDF calls must answer
// KXBASE_ERR_LOADLIBRARY, and at the end a PNG save shows that the copy works otherwise.
std::string Temp(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name;
}

TEST(PdfWithoutItsLibraries, AnswersTenAndIsNotRecognised) {
  const std::string folder = Temp("alone");
  // KX_IMGFMT_LIBRARY must be a string literal, since it is joined to its neighbours at compile
  // time.
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "' && cp '" KX_IMGFMT_LIBRARY "' '" + folder + "/'").c_str()), 0);
  // RTLD_NOW resolves all function references here, so an unresolved one fails the load and not a
  // later call. RTLD_LOCAL keeps the copy's symbols away from libraries loaded afterwards.
  void* lib = dlopen((folder + "/libRyImgFmt.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Check = int (*)(const char*, int*);
  using Open = int (*)(const char*, void**);
  using Load = int (*)(const char*, void*, uint32_t, uint32_t, KxImage*);
  using SaveOne = int (*)(KxImage, const void*, const char*);
  using Kind = int (*)(const char*, uint32_t*);
  const auto check = reinterpret_cast<Check>(dlsym(lib, "KxImgFmt_CheckPdfFile"));
  const auto openReader = reinterpret_cast<Open>(dlsym(lib, "KxImgFmt_OpenPdfReader"));
  const auto load = reinterpret_cast<Load>(dlsym(lib, "KxImgFmt_LoadPdfImage"));
  const auto openWriter = reinterpret_cast<Open>(dlsym(lib, "KxImgFmt_OpenPdfImageWriter"));
  const auto saveOne = reinterpret_cast<SaveOne>(dlsym(lib, "KxImgFmt_SavePdfJpegImage"));
  const auto savePng = reinterpret_cast<SaveOne>(dlsym(lib, "KxImgFmt_SavePngImage"));
  const auto kind = reinterpret_cast<Kind>(dlsym(lib, "KxImgFmt_GetImgFmtType"));
  // dlsym gives null for an unknown name, and calling through it would crash.
  ASSERT_TRUE(check && openReader && load && openWriter && saveOne && savePng && kind);

  const std::string pdf = Temp("tiny.pdf");
  std::ofstream(pdf) << "%PDF-1.4\n1 0 obj <</Type/Catalog>> endobj\ntrailer <</Root 1 0 R>>\n%%EOF\n";
  int flag = 0;
  EXPECT_EQ(check(pdf.c_str(), &flag), KXBASE_ERR_LOADLIBRARY);
  EXPECT_EQ(flag, 0);
  void* handle = nullptr;
  EXPECT_EQ(openReader(pdf.c_str(), &handle), KXBASE_ERR_LOADLIBRARY);
  KxImage image = nullptr;
  EXPECT_EQ(load(pdf.c_str(), nullptr, 0, 0, &image), KXBASE_ERR_LOADLIBRARY);
  // A marker value: it must survive, because an unrecognised file may not set a type.
  uint32_t type = 99;
  EXPECT_NE(kind(pdf.c_str(), &type), KXBASE_ERR_OK);
  EXPECT_EQ(type, 99u);

  // A real image, so that the refusal of the PDF save below comes from the absent library and not
  // from a null argument.
  ASSERT_EQ(KxBase_CreateImage(40, 30, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &image), 0);
  EXPECT_EQ(openWriter(Temp("out.pdf").c_str(), &handle), KXBASE_ERR_LOADLIBRARY);
  EXPECT_EQ(saveOne(image, nullptr, Temp("one.pdf").c_str()), KXBASE_ERR_LOADLIBRARY);
  EXPECT_EQ(savePng(image, nullptr, Temp("still.png").c_str()), 0);
  KxBase_DestroyImage(image);
  dlclose(lib);
}

}  // namespace
