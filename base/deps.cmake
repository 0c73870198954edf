# Libraries RyBase builds on. KxBase.h names the shared handle types; the
# decoders read BMP themselves and PNG, JPEG, TIFF and GIF through these.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
list(APPEND base_link kxwinhandles)
list(APPEND base_private_link PNG::PNG JPEG::JPEG TIFF::TIFF GIF::GIF)
# Threads, library loading and the crash handler's unwinder.
list(APPEND base_private_link Threads::Threads ${CMAKE_DL_LIBS})
list(APPEND base_private_link kxfiles)
