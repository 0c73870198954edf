# The image processor: device decoders, the stages and the text-direction binding.
list(APPEND driver_sources
  ${CMAKE_CURRENT_LIST_DIR}/image_decoders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pipeline_processor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pipeline_stages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_direction.cpp
)
# Device images are decoded by libjpeg-turbo, libpng and libtiff directly.
find_package(PNG REQUIRED)
list(APPEND driver_private_link PNG::PNG)
