// OCR manager test helpers.
#include "ocr_test_util.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "ocr_fixture.h"

// Opens pages, managers and a private copy of the library for the tests. LoadPage and MakeMgr
// record a failed call as a non-fatal failure and still return, so a test can go on with an empty
// pointer. LibraryCopy binds the exports of its copy to members, through which the tests call it.
Image LoadPage(const std::string& file) {
  KxImage image = nullptr;
  EXPECT_EQ(KxImgFmt_LoadImage(file.c_str(), 0, nullptr, 0, 0, &image), 0) << file;
  return Image(image);
}

Mgr MakeMgr(uint32_t type) {
  KxOCRMgr mgr = nullptr;
  EXPECT_EQ(KxImgProc_CreateOCRMgr(type, &mgr), 0) << type;
  return Mgr(mgr);
}

LibraryCopy::LibraryCopy(const std::string& folder) {
  ocr_fixture::shell("cp " + std::string(IMGPROC_LIBRARY) + " " + folder);
  // RTLD_LOCAL keeps the copy's symbols out of later lookups by other libraries, so it is reached
  // through the bound pointers.
  handle_ = dlopen((folder + "/libRyImgProc.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    ADD_FAILURE() << dlerror();
    return;
  }
  const auto bind = [&](auto& f, const char* name) {
    f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(handle_, name));
    EXPECT_NE(f, nullptr) << name;
  };
  bind(create, "KxImgProc_CreateOCRMgr");
  bind(destroy, "KxImgProc_DestroyOCRMgr");
  bind(to_file, "KxImgProc_ImageOCRToFile");
  bind(add, "KxImgProc_AddToImageOCRList");
  bind(list_to_file, "KxImgProc_ImageListOCRToFile");
  bind(direction, "KxImgProc_ImageTextDirectOCR");
}

LibraryCopy::~LibraryCopy() {
  // The bound pointers are dead after this, so managers made through create have to be destroyed
  // first.
  if (handle_) dlclose(handle_);
}
