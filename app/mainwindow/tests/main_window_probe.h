// The tests' view of the main window's state that its commands will set once they exist.
#pragma once

#include "mainwindow/MainWindow.h"

struct MainWindowProbe {
  static bool& canClose(MainWindow& w) { return w.m_canClose; }
  static bool& askOnClose(MainWindow& w) { return w.m_askOnClose; }
  static bool& scanning(MainWindow& w) { return w.m_scanning; }
  static bool& modified(MainWindow& w) { return w.m_modified; }
  static VersionDll& versionDll(MainWindow& w) { return w.m_versionDll; }
};
