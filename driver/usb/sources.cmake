# USB device layer, the back end under it and its providers' seam.
file(GLOB driver_usb_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND driver_sources ${driver_usb_sources})
list(APPEND driver_link kxusb ${CMAKE_DL_LIBS})
