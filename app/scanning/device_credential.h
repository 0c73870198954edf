// The account the main program logs in on the scanner with: edition values of the registry stand-in.
#pragma once

#include <QByteArray>

// Values "DeviceUser" and "DevicePassword" of the edition's key
// (HKEY_LOCAL_MACHINE\SOFTWARE\<edition>), which only root may write; by
// default the driver's administrator account and its default password.
// Never logged. The device needs the password in clear, so it is read for
// one login and its bytes are overwritten when the value goes.
struct DeviceCredential {
  QByteArray user;
  QByteArray password;

  DeviceCredential(QByteArray user, QByteArray password);
  ~DeviceCredential();
  DeviceCredential(const DeviceCredential&) = delete;
  DeviceCredential& operator=(const DeviceCredential&) = delete;
};
DeviceCredential deviceCredential();
