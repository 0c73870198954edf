// The account the main program logs in on the scanner with.
#include "scanning/device_credential.h"

#include <string>

#include "edition.h"
#include "registry.h"

namespace {

QByteArray editionValue(const char* name, const char* fallback) {
  std::string value;
  const std::string key = std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kx::edition::registry_key;
  if (kx::registry::get_string(key, name, value) != kx::registry::status::ok) value = fallback;
  return QByteArray::fromStdString(value);
}

}  // namespace

DeviceCredential deviceCredential() {
  return {editionValue("DeviceUser", kx::edition::admin_user_name), editionValue("DevicePassword", "pelbrink")};
}
