# The image processor: device decoders, the stages and the text-direction binding.
list(APPEND driver_sources
  ${CMAKE_CURRENT_LIST_DIR}/image_decoders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pipeline_processor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pipeline_stages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_direction.cpp
)
