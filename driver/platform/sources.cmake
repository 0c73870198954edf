# Platform helpers of the driver: log, configuration, paths,
# events, buffers and the small codecs the upper layers build on.
file(GLOB driver_platform_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND driver_sources ${driver_platform_sources})
list(APPEND driver_link kxedition kxprofile kxfiles Threads::Threads ${CMAKE_DL_LIBS})

