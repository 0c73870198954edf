# The model families and the built-in option sets they load.
find_package(nlohmann_json 3 REQUIRED)
file(GLOB driver_models_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND driver_sources ${driver_models_sources})
list(APPEND driver_link nlohmann_json::nlohmann_json)
