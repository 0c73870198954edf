// The tests' view of the main window's state, and of the state that commands not built yet will set.
#pragma once

#include <QAction>

#include <QElapsedTimer>

#include <chrono>
#include <thread>

#include "mainwindow/MainWindow.h"
#include "scanning/DeviceUser.h"

struct MainWindowProbe {
  static bool& canClose(MainWindow& w) { return w.m_canClose; }
  static bool& askOnClose(MainWindow& w) { return w.m_askOnClose; }
  static bool& scanning(MainWindow& w) { return w.m_scanning; }
  static bool& modified(MainWindow& w) { return w.m_modified; }
  static VersionDll& versionDll(MainWindow& w) { return w.m_versionDll; }
  static QStringList& schemeFiles(MainWindow& w) { return w.m_schemeFiles; }
  // Waits until the update library has read the server's report switch
  // (reports wait for it); false when it did not within a minute.
  static bool reportSwitchOn(MainWindow& w) {
    KxVersionServerConfig config{};
    QElapsedTimer clock;
    clock.start();
    while (config.reportSwitch == 0 && clock.elapsed() < 60000) {
      if (w.m_versionDll.GetServerConfig(&config) != 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return config.reportSwitch == 1;
  }
  static WindowState state(const MainWindow& w) { return w.windowState(); }
  static bool pageEditShown(const MainWindow& w) { return w.m_pageEditAction->isVisible(); }
  // The shown file's index, page and page count, as the list commands set them.
  static void page(MainWindow& w, int index, int page, int count) {
    w.m_currentIndex = index;
    w.m_currentPage = page;
    w.m_pageCount = count;
  }
  // Scanning.
  static DeviceUser* devUser(MainWindow& w) { return w.m_devUser.get(); }
  // The strip's files, in order.
  static QStringList pages(MainWindow& w) {
    QStringList files;
    for (int i = 0; i < w.pageCount(); ++i) files << w.pageFileName(i);
    return files;
  }
  static void acquireInto2(MainWindow& w) { w.on_AcquireInto2(); }
};
