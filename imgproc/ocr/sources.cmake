# OCR manager and engines: append their sources to imgproc_sources and their
# libraries to imgproc_private_link.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KX_IMGPROC_TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
list(APPEND imgproc_sources
     ${CMAKE_CURRENT_LIST_DIR}/ocr_common.cpp ${CMAKE_CURRENT_LIST_DIR}/ocr_manager.cpp
     ${CMAKE_CURRENT_LIST_DIR}/ocr_temp_file.cpp ${CMAKE_CURRENT_LIST_DIR}/ocr_selvane.cpp
     ${CMAKE_CURRENT_LIST_DIR}/ocr_tesseract.cpp)
list(APPEND imgproc_private_link RyImgFmt kxtessdata PkgConfig::KX_IMGPROC_TESSERACT)
# The manager loads the kit layer from its own folder: build it with the library.
cmake_language(DEFER CALL add_dependencies RyImgProc QuorbitOCRdetect)
if(KX_BUILD_BENCH)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/bench ${CMAKE_CURRENT_BINARY_DIR}/ocr-bench)
endif()
