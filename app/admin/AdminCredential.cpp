// Deriving, checking, storing and loading the administrator's credential.
#include "admin/AdminCredential.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <QStringList>

#include "KxBase.h"
#include "admin/edition_settings.h"
#include "config/app_config.h"

namespace {

// Turns a clear administrator password into a salted PBKDF2 key, checks typed passwords against
// it, and converts the result to and from one line of configuration text. Loading takes one of
// three paths by the stored value: an empty one derives from the edition's default, one starting
// with "$" is parsed, and anything else is decoded as the older form and stored again hashed.
// Making and checking both go through pbkdf2Sha256, so the two sides derive alike. Failure travels
// in the credential's valid flag, which stays false until the last step has succeeded.
constexpr uint32_t maxIterations = 10000000;
const QString prefix = QStringLiteral("$pbkdf2-sha256$");

bool randomBytes(uint8_t* out, size_t size) {
  while (size > 0) {
    // getrandom may deliver fewer bytes than asked for, so the loop moves on by what it got until
    // the buffer is full.
    const ssize_t n = getrandom(out, size, 0);
    if (n < 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

QByteArray bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

// Strict base64: the text must be exactly what encoding the bytes gives.
bool decodeExact(const QString& text, uint8_t* out, int size) {
  const QByteArray raw = QByteArray::fromBase64(text.toLatin1());
  // fromBase64 skips characters outside the alphabet, so a size test alone would let altered text
  // through; encoding again and comparing refuses it. The 16 salt bytes, for example, must come as
  // 24 characters ending in "==".
  if (raw.size() != size || raw.toBase64() != text.toLatin1()) return false;
  std::copy(raw.begin(), raw.end(), out);
  return true;
}

}  // namespace

bool pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, uint32_t iterations,
                  unsigned char* out, int size) {
  // The upper bound also keeps the cast to int below in range and limits how long one derivation
  // can take.
  if (iterations == 0 || iterations > maxIterations) return false;
  return PKCS5_PBKDF2_HMAC(password.constData(), password.size(),
                           reinterpret_cast<const unsigned char*>(salt.constData()), salt.size(),
                           static_cast<int>(iterations), EVP_sha256(), size, out) == 1;
}

AdminCredential makeAdminCredential(const QString& password) {
  AdminCredential credential;
  // The count is kept with the credential, so a later change of the edition's value leaves stored
  // credentials verifiable.
  credential.iterations = adminPasswordIterations();
  if (!randomBytes(credential.salt.data(), credential.salt.size())) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "AdminCredential: no random salt");
    return credential;
  }
  QByteArray clear = password.toUtf8();
  credential.valid = pbkdf2Sha256(clear, bytes(credential.salt.data(), credential.salt.size()),
                                  credential.iterations, credential.key.data(),
                                  static_cast<int>(credential.key.size()));
  // A plain memset of a buffer about to die may be optimised away; OPENSSL_cleanse is not.
  OPENSSL_cleanse(clear.data(), static_cast<size_t>(clear.size()));
  return credential;
}

bool verifyAdminPassword(const AdminCredential& credential, const QString& typed) {
  if (!credential.valid) return false;
  std::array<uint8_t, 32> key{};
  QByteArray clear = typed.toUtf8();
  const bool derived =
      pbkdf2Sha256(clear, bytes(credential.salt.data(), credential.salt.size()), credential.iterations,
                   key.data(), static_cast<int>(key.size()));
  OPENSSL_cleanse(clear.data(), static_cast<size_t>(clear.size()));
  // derived is tested first, because after a failed derivation key holds nothing worth comparing.
  return derived && CRYPTO_memcmp(key.data(), credential.key.data(), key.size()) == 0;
}

QString credentialText(const AdminCredential& credential) {
  return prefix + QString::number(credential.iterations) + QLatin1Char('$') +
         QString::fromLatin1(bytes(credential.salt.data(), credential.salt.size()).toBase64()) +
         QLatin1Char('$') +
         QString::fromLatin1(bytes(credential.key.data(), credential.key.size()).toBase64());
}

AdminCredential parseCredentialText(const QString& text) {
  AdminCredential credential;
  if (!text.startsWith(prefix)) return credential;
  const QStringList fields = text.mid(prefix.size()).split(QLatin1Char('$'));
  if (fields.size() != 3) return credential;
  bool number = false;
  const qulonglong iterations = fields[0].toULongLong(&number);
  // Turning the number back into text refuses spellings such as "007", so each count has one
  // accepted form.
  if (!number || fields[0] != QString::number(iterations) || iterations == 0 ||
      iterations > maxIterations)
    return credential;
  // A bad key can leave the salt already filled, so callers must go by valid and not by the
  // arrays.
  if (!decodeExact(fields[1], credential.salt.data(), static_cast<int>(credential.salt.size())) ||
      !decodeExact(fields[2], credential.key.data(), static_cast<int>(credential.key.size())))
    return credential;
  credential.iterations = static_cast<uint32_t>(iterations);
  credential.valid = true;
  return credential;
}

QString decodeLegacyPassword(const QString& stored) {
  const int q = stored.size() / 4;
  QString clear;
  // Row i of the clear text takes every q-th character starting at i. With q = 2, "aebfc+d+" gives
  // "abcd" and then "ef++", which is "abcdef" once the padding is removed.
  for (int i = 0; i < q; ++i)
    for (int k = 0; k < 4; ++k) clear += stored[i + k * q];
  clear.remove(QLatin1Char('+'));
  return clear;
}

AdminCredential loadAdminCredential() {
  const QString stored = getConfigString("login", "password", QString());
  if (stored.isEmpty()) return makeAdminCredential(defaultAdminPassword());
  if (stored.startsWith(QLatin1Char('$'))) {
    // A malformed entry is returned as invalid instead of falling back, so damaged text does not
    // bring the default password back.
    const AdminCredential credential = parseCredentialText(stored);
    if (!credential.valid)
      KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR,
                       "AdminCredential: the stored password is malformed; no password signs in");
    return credential;
  }
  KxBase_WriteInfo(KXBASE_INFOTYPE_DESC, "AdminCredential: the older stored form is replaced");
  return storeAdminPassword(decodeLegacyPassword(stored));
}

AdminCredential storeAdminPassword(const QString& password) {
  const AdminCredential credential = makeAdminCredential(password);
  // After a failed derivation nothing is written, and the earlier entry stays in force.
  if (credential.valid) setConfigString("login", "password", credentialText(credential));
  return credential;
}
