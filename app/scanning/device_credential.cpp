// The account the main program logs in on the scanner with.
#include "scanning/device_credential.h"

#include <openssl/crypto.h>

#include <string>
#include <utility>

#include "edition.h"
#include "registry.h"

namespace {

// Builds the login account from two registry values under the edition's key, each replaced by a
// built-in fallback when it cannot be read. The string read is overwritten once copied, and the
// password's bytes when the credential is destroyed.
QByteArray editionValue(const char* name, const char* fallback) {
  std::string value;
  const std::string key = std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kx::edition::registry_key;
  if (kx::registry::get_string(key, name, value) != kx::registry::status::ok) value = fallback;
  QByteArray copy = QByteArray::fromStdString(value);
  OPENSSL_cleanse(value.data(), value.size());
  return copy;
}

}  // namespace

DeviceCredential::DeviceCredential(QByteArray user, QByteArray password)
    : user(std::move(user)), password(std::move(password)) {}

DeviceCredential::~DeviceCredential() {
  // data() detaches a shared QByteArray, so the overwriting reaches the original bytes only while
  // no copy shares them.
  if (!password.isEmpty()) OPENSSL_cleanse(password.data(), static_cast<size_t>(password.size()));
}

DeviceCredential deviceCredential() {
  return {editionValue("DeviceUser", kx::edition::admin_user_name), editionValue("DevicePassword", "pelbrink")};
}
