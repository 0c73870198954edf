// One opened TWAIN data source as the main window uses it: its calls, and its events and pages as Qt signals.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

#include "KxTwain.h"

class QWidget;

// Made by DeviceUserMgr; owns the source handle (the destructor closes and
// destroys it, which joins the library's transfer thread). Every call on the
// GUI thread; the three signals are emitted on the transfer thread.
class DeviceUser : public QObject {
  Q_OBJECT

 public:
  DeviceUser(QWidget* window, KxTwainDS ds);
  ~DeviceUser() override;

  int openDS();
  // Logs in with the edition's device account, read for this login only.
  int loginDS();
  int logoutDS();
  int clearDSRollerCount();
  QString getDSDeviceName() const;
  int enableDS();
  // One sheet only.
  int enableDSWithSingleScan();
  // The source's settings window only, no pages.
  int enableDSUIOnly();
  // A file chosen by the user receives the log; its path, or "Fail".
  QString getDSDeviceLog();
  QString getDSDriverLog();

  // The device fault that ended the last scan (a TWAIN condition code), 0
  // for a plain end. Valid once scanFinishEvent arrived.
  uint32_t endCondition() const { return m_endCondition; }

 signals:
  // The page is lent: valid only until the receiver returns (connect directly).
  void newImage(void* image);
  void scanWorkingEvent();
  void scanFinishEvent();

 private:
  static void eventFunc(KxTwainDS ds, uint32_t event, void* param);
  static void imageFunc(KxTwainDS ds, KxImage image, void* param);
  KxTwainWindow nativeWindow() const;
  QString logToFile(int (*request)(KxTwainDS, const char*));

  QWidget* m_window;
  KxTwainDS m_ds;
  std::atomic<uint32_t> m_endCondition{0};
};
