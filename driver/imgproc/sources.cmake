# Image pipeline operations of the driver.
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
list(APPEND driver_sources
  ${CMAKE_CURRENT_LIST_DIR}/contour_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_concatenation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_custom_crop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_resize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_rotation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_split.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paper_size_table.cpp
)
list(APPEND driver_link opencv_core opencv_imgproc opencv_imgcodecs)
list(APPEND driver_private_link kxedition)
