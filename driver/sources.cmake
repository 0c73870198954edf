# The exported interface's top layer.
file(GLOB driver_top_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND driver_sources ${driver_top_sources})
list(APPEND driver_link lang)
