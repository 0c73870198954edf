// The commands whose work exists in this build; every other command stays disabled.
#include "mainwindow/command_states.h"

#include <QSet>

bool isCommandBuilt(const QString& name) {
  // One object name a line, kept sorted; add a command's name here in the
  // change that makes its slot work.
  static const QSet<QString> built = {
      "act_colorInfo",
      "act_consume",
      "act_exit",
      "act_fitWindowSize",
      "act_fitWindowWidth",
      "act_realSize",
      "act_statusBar",
      "act_thumbnailBar",
      "act_toolBar",
      "act_zoomIn",
      "act_zoomOut",
      "m_acquireIntoCfg",
  };
  return built.contains(name);
}
