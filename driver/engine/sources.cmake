# The scanner engine: the scanner object, its threads, image queues, options
# and io-control.
find_package(nlohmann_json 3 REQUIRED)
file(GLOB driver_engine_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND driver_sources ${driver_engine_sources})
list(APPEND driver_link nlohmann_json::nlohmann_json lang)
# libtiff writes the Group 4 and 8-bit TIFF pages of the format conversion.
find_package(TIFF REQUIRED)
list(APPEND driver_private_link TIFF::TIFF)
# TurboJPEG encodes the JPEG pages: final output and the format conversion.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
list(APPEND driver_private_link PkgConfig::TURBOJPEG)
