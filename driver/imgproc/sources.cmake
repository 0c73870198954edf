# Image pipeline operations of the driver. They form the static library
# kximgops, which the driver and the image processing library (imgproc/) both
# link, so each operation exists once.
find_package(OpenCV REQUIRED COMPONENTS core imgproc)
add_library(kximgops STATIC
  ${CMAKE_CURRENT_LIST_DIR}/affine_warp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/banded_deskew.cpp
  ${CMAKE_CURRENT_LIST_DIR}/color_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contour_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_adjust_colors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_auto_contrast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_color_cast_correct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_color_recognition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_concatenation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_custom_crop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_custom_gamma.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_fade_back_color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_hsv_correct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_refuse_inflow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_resize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_rotation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_split.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_auto_crop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_bw_binary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_detach_noise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_discard_blank.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_dispersion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_apply_out_hole.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_multi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_multi_output_red.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reduced_copy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_bands.cpp
)
kx_warnings(kximgops)
target_include_directories(kximgops PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(kximgops PUBLIC opencv_core opencv_imgproc)
# The paper-size table reads the edition's model codes; it stays with the driver.
list(APPEND driver_sources ${CMAKE_CURRENT_LIST_DIR}/paper_size_table.cpp)
list(APPEND driver_link opencv_core opencv_imgproc)
list(APPEND driver_private_link kximgops kxedition)
