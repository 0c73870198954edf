# kx_app_test(NAME <test> SOURCES ... [LINK ...] [ENV VAR=value ...] [ARGS ...] [TIMEOUT s])
# One test program of the main program: GoogleTest with the harness's main
# (app_testing: the QApplication, the resources, the modal-dialog driver and
# the watch on by-name slots), run on Qt's offscreen platform inside a fresh
# folder of its own (tests/kx-test-env.sh). One QApplication per process, so
# every program is its own test.
function(kx_app_test)
  cmake_parse_arguments(A "" "NAME;TIMEOUT" "SOURCES;LINK;ENV;ARGS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  kx_warnings(${A_NAME})
  set_target_properties(${A_NAME} PROPERTIES AUTOMOC ON)
  target_link_libraries(${A_NAME} PRIVATE app_testing ${A_LINK})
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${A_NAME}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/kx-test-env.sh ${CMAKE_BINARY_DIR}/test-env/${A_NAME}
                   $<TARGET_FILE:${A_NAME}> ${A_ARGS})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  math(EXPR A_TIMEOUT "${A_TIMEOUT} * ${KX_TIMEOUT_SCALE}")
  set_tests_properties(${A_NAME} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "app"
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${A_ENV}")
endfunction()
