# kx_qt_catalogues(<out var> NAME <resource name> CATALOGUES <file.ts>... [QT_CATALOGUES <name>...])
# Compiles the .ts catalogues with lrelease at build time and embeds them, with
# Qt's own catalogues named, under ":/translation/". Qt's qt_zh_CN.qm only
# names others (qtbase, qtscript, qtmultimedia, qtxmlpatterns) and loads only
# when every one it names is beside it. Sets <out var> to the generated resource source
# to add to the target; Q_INIT_RESOURCE(<resource name>) registers it from a
# static library. Call it in the folder of the target that takes the source.
find_program(LRELEASE_EXECUTABLE NAMES lrelease lrelease-qt5 HINTS /usr/lib/qt5/bin REQUIRED)
function(kx_qt_catalogues out)
  cmake_parse_arguments(A "" "NAME" "CATALOGUES;QT_CATALOGUES" ${ARGN})
  set(qm_dir ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME})
  set(qm_files)
  foreach(ts ${A_CATALOGUES})
    get_filename_component(catalogue ${ts} NAME_WE)
    set(qm ${qm_dir}/${catalogue}.qm)
    add_custom_command(OUTPUT ${qm}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${qm_dir}
                       COMMAND ${LRELEASE_EXECUTABLE} -silent ${ts} -qm ${qm}
                       DEPENDS ${ts}
                       VERBATIM)
    list(APPEND qm_files ${qm})
  endforeach()
  foreach(qt_catalogue ${A_QT_CATALOGUES})
    set(qm ${qm_dir}/${qt_catalogue}.qm)
    add_custom_command(OUTPUT ${qm}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${qm_dir}
                       COMMAND ${CMAKE_COMMAND} -E copy /usr/share/qt5/translations/${qt_catalogue}.qm ${qm}
                       DEPENDS /usr/share/qt5/translations/${qt_catalogue}.qm
                       VERBATIM)
    list(APPEND qm_files ${qm})
  endforeach()
  set(qrc ${qm_dir}/${A_NAME}.qrc)
  set(entries "")
  foreach(qm ${qm_files})
    get_filename_component(qm_name ${qm} NAME)
    string(APPEND entries "    <file alias=\"${qm_name}\">${qm}</file>\n")
  endforeach()
  file(CONFIGURE OUTPUT ${qrc}
       CONTENT "<RCC>\n  <qresource prefix=\"/translation\">\n${entries}  </qresource>\n</RCC>\n")
  set(qrc_cpp ${qm_dir}/qrc_${A_NAME}.cpp)
  add_custom_command(OUTPUT ${qrc_cpp}
                     COMMAND Qt5::rcc --name ${A_NAME} -o ${qrc_cpp} ${qrc}
                     DEPENDS ${qrc} ${qm_files}
                     VERBATIM)
  # Generated code: no warnings policy on it.
  set_source_files_properties(${qrc_cpp} PROPERTIES SKIP_AUTOMOC ON COMPILE_OPTIONS "-Wno-error")
  set(${out} ${qrc_cpp} PARENT_SCOPE)
endfunction()
