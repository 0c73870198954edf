// One opened TWAIN data source as the main window uses it.
#include "scanning/DeviceUser.h"

#include <QFileDialog>
#include <QWidget>

#include "config/app_config.h"
#include "scanning/device_credential.h"

// Forwards the main window's requests on one data source to the KxTwain library and turns the
// library's two callbacks into Qt signals. The enable calls pass this object as the callback
// parameter, so events and pages from the transfer thread find their way back to it. A start event
// clears the end condition; an end event stores the new one, disables the source and then reports
// the finish.
DeviceUser::DeviceUser(QWidget* window, KxTwainDS ds) : m_window(window), m_ds(ds) {}

DeviceUser::~DeviceUser() {
  KxTwain_CloseDS(m_ds);
  KxTwain_DestroyDS(m_ds);
}

KxTwainWindow DeviceUser::nativeWindow() const {
  // window() climbs to the top-level widget, so m_window may also be a child inside it.
  return reinterpret_cast<KxTwainWindow>(m_window->window()->winId());
}

int DeviceUser::openDS() { return KxTwain_OpenDS(m_ds); }

int DeviceUser::loginDS() {
  const DeviceCredential credential = deviceCredential();
  return KxTwain_LoginDS(m_ds, credential.user.constData(), credential.password.constData());
}

int DeviceUser::logoutDS() { return KxTwain_LogoutDS(m_ds); }

int DeviceUser::clearDSRollerCount() { return KxTwain_ClearDSRollerCount(m_ds); }

QString DeviceUser::getDSDeviceName() const {
  char name[256] = {};
  // A refused request gives an empty name; otherwise the local encoding is converted, since
  // QString::fromStdString reads UTF-8.
  if (KxTwain_GetDSDeviceName(m_ds, name, sizeof name) != 0) return {};
  return QString::fromStdString(localToUtf8(name));
}

int DeviceUser::enableDS() {
  return KxTwain_EnableDS(m_ds, 0, nativeWindow(), &DeviceUser::eventFunc, this, &DeviceUser::imageFunc, this);
}

int DeviceUser::enableDSWithSingleScan() {
  return KxTwain_EnableDSWithSingleScan(m_ds, nativeWindow(), &DeviceUser::eventFunc, this,
                                        &DeviceUser::imageFunc, this);
}

int DeviceUser::enableDSUIOnly() {
  return KxTwain_EnableDSUIOnly(m_ds, nativeWindow(), &DeviceUser::eventFunc, this);
}

QString DeviceUser::logToFile(int (*request)(KxTwainDS, const char*)) {
  const QString chosen = QFileDialog::getSaveFileName(m_window, tr("Select log file path"), QStringLiteral("."),
                                                      tr("text(*.txt)"));
  const std::string path = toLocalStdString(chosen.isEmpty() ? chosen : standardiseFileName(chosen));
  return request(m_ds, path.c_str()) != 0 ? QStringLiteral("Fail") : chosen;
}

QString DeviceUser::getDSDeviceLog() { return logToFile(KxTwain_GetDSDeviceLog); }

QString DeviceUser::getDSDriverLog() { return logToFile(KxTwain_GetDSDriverLog); }

void DeviceUser::eventFunc(KxTwainDS ds, uint32_t event, void* param) {
  auto* self = static_cast<DeviceUser*>(param);
  if (event == 1) {
    // Clears the condition left by an earlier scan.
    self->m_endCondition = 0;
    emit self->scanWorkingEvent();
  } else if ((event & 0xFFFF) == 2) {
    // The upper 16 bits carry the condition: 0x00050002 is an end with condition 5. It is stored
    // before the signal, so receivers can already read it.
    self->m_endCondition = event >> 16;
    KxTwain_DisableDS(ds);
    emit self->scanFinishEvent();
  }
}

void DeviceUser::imageFunc(KxTwainDS /*ds*/, KxImage image, void* param) {
  emit static_cast<DeviceUser*>(param)->newImage(image);
}
