// The main program's TWAIN data source manager.
#include "scanning/DeviceUserMgr.h"

#include <QMessageBox>
#include <QWidget>

#include "scanning/DeviceUser.h"

// Opens the source manager on the main window's native handle and wraps each source obtained from
// it in a DeviceUser. That object gets no QObject parent, so the caller has to delete it.
DeviceUserMgr::DeviceUserMgr(QWidget* window) : m_window(window) {
  KxTwain_CreateDSM(reinterpret_cast<KxTwainWindow>(window->window()->winId()), &m_dsm);
}

DeviceUserMgr::~DeviceUserMgr() { KxTwain_DestroyDSM(m_dsm); }

void DeviceUserMgr::tellNotFound() {
  QMessageBox::information(m_window, tr("Prompt"), tr("Device source not found!"));
}

DeviceUser* DeviceUserMgr::createDefaultDS(bool tellWhenNone) {
  KxTwainDS ds = nullptr;
  if (KxTwain_CreateDefaultDS(m_dsm, &ds) != 0 || !ds) {
    if (tellWhenNone) tellNotFound();
    return nullptr;
  }
  return new DeviceUser(m_window, ds);
}

DeviceUser* DeviceUserMgr::createSelectedDS() {
  KxTwainDS ds = nullptr;
  const int rc = KxTwain_CreateSelectedDSEx(m_dsm, &ds);
  // Tested before the general failure, or a cancelled list would bring up the message too.
  if (rc == KXTWAIN_ERR_NOSELECTION) return nullptr;
  if (rc != 0 || !ds) {
    tellNotFound();
    return nullptr;
  }
  return new DeviceUser(m_window, ds);
}
