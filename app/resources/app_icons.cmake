# The pictures of the main window's actions come from Debian's Adwaita icon
# theme (adwaita-icon-theme), embedded under the program's own resource names
# ":/images/image_rsc/actions/<name>.png". Sets app_icons_cpp to the generated
# resource source; Q_INIT_RESOURCE(app_icons) registers it.
set(adwaita /usr/share/icons/Adwaita)
set(app_icons
    "actions/open.png=48x48/legacy/document-open.png"
    "actions/save.png=48x48/legacy/document-save.png"
    "actions/saveAs.png=48x48/legacy/document-save-as.png"
    "actions/close.png=48x48/legacy/window-close.png"
    "actions/settings.png=48x48/legacy/preferences-system.png"
    "actions/scan.png=512x512/devices/scanner.png"
    "actions/scanInto.png=48x48/legacy/document-send.png"
    "actions/fullscreen.png=48x48/legacy/view-fullscreen.png"
    "actions/zoom-fitscreen.png=48x48/legacy/zoom-fit-best.png"
    "actions/zoom-fitwidth.png=48x48/legacy/object-flip-horizontal.png"
    "actions/zoom-origin.png=48x48/legacy/zoom-original.png"
    "actions/zoom-in.png=48x48/legacy/zoom-in.png"
    "actions/zoom-out.png=48x48/legacy/zoom-out.png"
    "actions/previousfile.png=48x48/legacy/go-previous.png"
    "actions/nextfile.png=48x48/legacy/go-next.png"
    "actions/previouspage.png=48x48/legacy/go-up.png"
    "actions/nextpage.png=48x48/legacy/go-down.png"
    "actions/contrast.png=48x48/legacy/preferences-desktop-display.png"
    "actions/rotate-anticlockwise.png=48x48/legacy/object-rotate-left.png"
    "actions/rotate-clockwise.png=48x48/legacy/object-rotate-right.png"
    "actions/cut.png=48x48/legacy/edit-cut.png"
    "actions/admin.png=48x48/legacy/system-users.png"
    "actions/imageEdit.png=48x48/legacy/applications-graphics.png"
    "actions/sortpages.png=48x48/legacy/view-sort-ascending.png"
    "action/btnHelp.png=48x48/legacy/help-browser.png")

set(app_icons_dir ${CMAKE_CURRENT_BINARY_DIR}/app_icons)
set(app_icons_qrc "<RCC>\n  <qresource prefix=\"/images/image_rsc\">\n")
set(app_icons_files)
foreach(entry ${app_icons})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 name)
  list(GET pair 1 picture)
  if(NOT EXISTS ${adwaita}/${picture})
    message(FATAL_ERROR "${adwaita}/${picture} is missing: install adwaita-icon-theme (scripts/install-deps.sh)")
  endif()
  string(APPEND app_icons_qrc "    <file alias=\"${name}\">${adwaita}/${picture}</file>\n")
  list(APPEND app_icons_files ${adwaita}/${picture})
endforeach()
string(APPEND app_icons_qrc "  </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${app_icons_dir}/app_icons.qrc CONTENT "${app_icons_qrc}")
set(app_icons_cpp ${app_icons_dir}/qrc_app_icons.cpp)
add_custom_command(OUTPUT ${app_icons_cpp}
                   COMMAND Qt5::rcc --name app_icons -o ${app_icons_cpp} ${app_icons_dir}/app_icons.qrc
                   DEPENDS ${app_icons_dir}/app_icons.qrc ${app_icons_files}
                   VERBATIM)
set_source_files_properties(${app_icons_cpp} PROPERTIES SKIP_AUTOMOC ON COMPILE_OPTIONS "-Wno-error")
