// The main program's TWAIN data source manager: makes the DeviceUser of the remembered or the chosen source.
#pragma once

#include <QObject>

#include "KxTwain.h"

class DeviceUser;
class QWidget;

// Made once by the main window; a manager that cannot be created leaves
// every call failing. GUI thread only.
class DeviceUserMgr : public QObject {
  Q_OBJECT

 public:
  explicit DeviceUserMgr(QWidget* window);
  ~DeviceUserMgr() override;

  // The source remembered in "config.ini", else the first listed; null when
  // there is none. tellWhenNone shows "Device source not found!".
  DeviceUser* createDefaultDS(bool tellWhenNone = true);
  // The source the user picks from the list; null after a cancelled list
  // (silently) or a failure (told).
  DeviceUser* createSelectedDS();

 private:
  void tellNotFound();

  QWidget* m_window;
  KxTwainDSM m_dsm = nullptr;
};
