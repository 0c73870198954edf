// The commands whose work exists in this build; every other command stays disabled.
#include "mainwindow/command_states.h"

#include <QSet>

bool isCommandBuilt(const QString& name) {
  // One object name a line, kept sorted; add a command's name here in the
  // change that makes its slot work.
  static const QSet<QString> built = {
      "act_180",
      "act_90Left",
      "act_90Right",
      "act_English",
      "act_Export",
      "act_about",
      "act_autoSave",
      "act_closeAll",
      "act_closeFile",
      "act_clrCache",
      "act_colorInfo",
      "act_consume",
      "act_deleteFile",
      "act_exit",
      "act_first",
      "act_firstPage",
      "act_fitWindowSize",
      "act_fitWindowWidth",
      "act_fullscreen",
      "act_help",
      "act_imageInfo",
      "act_insert",
      "act_last",
      "act_lastPage",
      "act_log",
      "act_moveTo",
      "act_multiRotate",
      "act_next",
      "act_nextPage",
      "act_open",
      "act_openPageNum",
      "act_passwordChange",
      "act_previous",
      "act_previousPage",
      "act_realSize",
      "act_save",
      "act_saveAs",
      "act_signIn",
      "act_signOut",
      "act_simpCN",
      "act_sortPages",
      "act_statusBar",
      "act_thumbGrid",
      "act_thumbnailBar",
      "act_toolBar",
      "act_zoomIn",
      "act_zoomOut",
      "m_acquireIntoCfg",
  };
  return built.contains(name);
}
