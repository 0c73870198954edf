# Helpers shared by every folder.

# Programs and libraries link with gold (part of binutils, like the default
# linker): a test program links the driver's whole archive with its debug
# information, which gold does about three times faster, and a build of the
# tests is mostly links once the compiler cache is warm.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold KX_LINKER_GOLD)
if(KX_LINKER_GOLD)
  add_link_options(-fuse-ld=gold)
endif()

# Our own code compiles with warnings as errors.
function(kx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# kx_library(NAME <target> [OUTPUT <file name without lib/.so>] [EXPORTS <version script>]
#            SOURCES ... [PUBLIC_INCLUDE dir] [LINK ...])
# Builds <target>_core (a static archive of position-independent objects that
# the tests link to reach internal classes) and the shared library <target>
# made from the same objects, whose exports are limited by the version script.
function(kx_library)
  cmake_parse_arguments(A "" "NAME;OUTPUT;EXPORTS;SONAME" "SOURCES;PUBLIC_INCLUDE;LINK;PRIVATE_LINK" ${ARGN})
  add_library(${A_NAME}_core STATIC ${A_SOURCES})
  kx_warnings(${A_NAME}_core)
  if(A_PUBLIC_INCLUDE)
    target_include_directories(${A_NAME}_core PUBLIC ${A_PUBLIC_INCLUDE})
  endif()
  target_link_libraries(${A_NAME}_core PUBLIC ${A_LINK} PRIVATE ${A_PRIVATE_LINK})

  # CMake wants at least one source of the shared library's own; the objects
  # all come from the archive.
  set(shared_source ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_shared.c)
  file(CONFIGURE OUTPUT ${shared_source} CONTENT "/* objects come from ${A_NAME}_core */\n")
  add_library(${A_NAME} SHARED ${shared_source})
  target_link_libraries(${A_NAME} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${A_NAME}_core>")
  target_link_libraries(${A_NAME} PUBLIC ${A_LINK})
  if(A_PUBLIC_INCLUDE)
    target_include_directories(${A_NAME} PUBLIC ${A_PUBLIC_INCLUDE})
  endif()
  if(A_OUTPUT)
    set_target_properties(${A_NAME} PROPERTIES OUTPUT_NAME ${A_OUTPUT})
  endif()
  if(A_EXPORTS)
    target_link_options(${A_NAME} PRIVATE "-Wl,--version-script=${A_EXPORTS}" -Wl,--no-undefined)
    set_property(TARGET ${A_NAME} APPEND PROPERTY LINK_DEPENDS ${A_EXPORTS})
  endif()
  if(A_SONAME)
    set_target_properties(${A_NAME} PROPERTIES NO_SONAME ON)
    target_link_options(${A_NAME} PRIVATE "-Wl,-soname,${A_SONAME}")
  endif()
endfunction()

# CI's sanitizer passes each build and run a part of the tests, chosen by label:
#   sanitize        the AddressSanitizer pass: tests that exercise threads or
#                   read outside input (files, devices, servers, other programs);
#   thread_checked  the ThreadSanitizer pass: the tests of the driver, the
#                   emulator and the SANE library.
# A folder opts its tests in by setting KX_SANITIZE_TESTS (or KX_THREAD_CHECKED)
# ON before adding them, a single test by LABELS sanitize. The targets
# sanitize_tests and thread_checked_tests build the labelled tests with what
# they need. A test registered by a plain add_test joins through kx_label_tests.
add_custom_target(sanitize_tests)
add_custom_target(thread_checked_tests)

# Adds the pass labels the folder gives to the list in labels_var, and makes
# each pass's target build the program of a test that carries its label.
function(kx_pass_labels program labels_var)
  set(labels ${${labels_var}})
  if(KX_SANITIZE_TESTS)
    list(APPEND labels sanitize)
  endif()
  if(KX_THREAD_CHECKED)
    list(APPEND labels thread_checked)
  endif()
  list(REMOVE_DUPLICATES labels)
  foreach(pass sanitize thread_checked)
    if(pass IN_LIST labels)
      add_dependencies(${pass}_tests ${program})
    endif()
  endforeach()
  set(${labels_var} ${labels} PARENT_SCOPE)
endfunction()

# kx_label_tests(PROGRAM <target> TESTS <test>... [LABELS <label>...])
# Gives tests registered by a plain add_test the folder's pass labels (and any
# others named).
function(kx_label_tests)
  cmake_parse_arguments(A "" "PROGRAM" "TESTS;LABELS" ${ARGN})
  kx_pass_labels(${A_PROGRAM} A_LABELS)
  if(A_LABELS)
    set_property(TEST ${A_TESTS} APPEND PROPERTY LABELS ${A_LABELS})
  endif()
endfunction()

# kx_test(NAME <test> SOURCES ... [LINK ...] [LABELS ...] [COST seconds])
# A GoogleTest program run by CTest inside a fresh folder of its own: HOME, the
# XDG folders, TMPDIR and the registry file all point there, LANG=C.
# COST: about how many seconds the test takes in its slowest pass on two cores.
# Without timings of its own (a fresh clone) CTest starts the costliest tests
# first, so that a long one does not start last and run on alone.
function(kx_test)
  cmake_parse_arguments(A "" "NAME;TIMEOUT;COST" "SOURCES;LINK;LABELS;ARGS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  kx_pass_labels(${A_NAME} A_LABELS)
  kx_warnings(${A_NAME})
  target_link_libraries(${A_NAME} PRIVATE ${A_LINK} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # Helpers every folder's tests share (a second user, sanitizer time limits).
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${A_NAME}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/kx-test-env.sh ${CMAKE_BINARY_DIR}/test-env/${A_NAME}
                   $<TARGET_FILE:${A_NAME}> ${A_ARGS})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  math(EXPR A_TIMEOUT "${A_TIMEOUT} * ${KX_TIMEOUT_SCALE}")
  if(KX_SANITIZE STREQUAL "thread")
    # ThreadSanitizer cannot see how OpenCV's thread pool (TBB, not
    # instrumented) hands work over: OpenCV works on the calling thread there.
    set_tests_properties(${A_NAME} PROPERTIES ENVIRONMENT OPENCV_FOR_THREADS_NUM=1)
  endif()
  set_tests_properties(${A_NAME} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${A_LABELS}")
  if(A_COST)
    set_tests_properties(${A_NAME} PROPERTIES COST ${A_COST})
  endif()
endfunction()

find_package(Threads REQUIRED)

# The command that runs a program on a private X display (tests/kx-xvfb.sh):
# every test gets a server of its own, and a display that cannot be reached
# fails the test with a message. Add it before the program.
set(KX_XVFB ${PROJECT_SOURCE_DIR}/tests/kx-xvfb.sh)

# kx_gui_test(NAME <test> PROGRAM <target> [XVFB] [SCREEN WxHxD] [ENV ...] [ARGS ...] [LABELS ...]
#             [TIMEOUT seconds])
# Runs a window test program inside kx-test-env.sh with the given environment,
# on an X display of its own when XVFB is given (screen 1280x1024x24 unless
# SCREEN says otherwise). The windows draw without OpenGL: Qt's xcb platform
# is kept from loading its GLX part, which on a server with GLX loads Mesa's
# driver, whose start-up allocation is lost when Mesa unloads it at exit and
# then fails the leak check of the sanitizer build.
function(kx_gui_test)
  cmake_parse_arguments(A "XVFB" "NAME;PROGRAM;SCREEN;TIMEOUT" "ENV;ARGS;LABELS" ${ARGN})
  set(command ${PROJECT_SOURCE_DIR}/tests/kx-test-env.sh ${CMAKE_BINARY_DIR}/test-env/${A_NAME}
              env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${A_ENV})
  if(A_XVFB)
    if(NOT A_SCREEN)
      set(A_SCREEN 1280x1024x24)
    endif()
    list(APPEND command QT_XCB_GL_INTEGRATION=none ${KX_XVFB} -s "-screen 0 ${A_SCREEN}")
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  math(EXPR A_TIMEOUT "${A_TIMEOUT} * ${KX_TIMEOUT_SCALE}")
  kx_pass_labels(${A_PROGRAM} A_LABELS)
  add_test(NAME ${A_NAME} COMMAND ${command} $<TARGET_FILE:${A_PROGRAM}> ${A_ARGS})
  set_tests_properties(${A_NAME} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${A_LABELS}")
endfunction()

# kx_sanitizer_runtime(<target>...)
# Outside programs a test starts (scanimage) are not instrumented: in a
# sanitizer build the runtime must be loaded ahead of them for our libraries
# to load. The test reads what to preload from KX_SANITIZER_RUNTIME. Under
# ThreadSanitizer a small library comes first that gives them glibc's
# signal(), which the runtime's own changes (tests/tsan_signal_restart.cpp).
function(kx_sanitizer_runtime)
  if(NOT KX_SANITIZE)
    return()
  endif()
  set(runtime libasan.so)
  if(KX_SANITIZE STREQUAL "thread")
    set(runtime libtsan.so)
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE sanitizer_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(KX_SANITIZE STREQUAL "thread")
    if(NOT TARGET kx_tsan_signal_restart)
      add_library(kx_tsan_signal_restart SHARED ${PROJECT_SOURCE_DIR}/tests/tsan_signal_restart.cpp)
      kx_warnings(kx_tsan_signal_restart)
    endif()
    set(sanitizer_runtime "$<TARGET_FILE:kx_tsan_signal_restart>:${sanitizer_runtime}")
  endif()
  foreach(target ${ARGN})
    target_compile_definitions(${target} PRIVATE KX_SANITIZER_RUNTIME="${sanitizer_runtime}")
    if(KX_SANITIZE STREQUAL "thread")
      add_dependencies(${target} kx_tsan_signal_restart)
    endif()
  endforeach()
endfunction()
