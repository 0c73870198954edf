// The administrator's credential: PBKDF2-HMAC-SHA256 of the password, its stored form in "config.ini" and the older form it replaces.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// Salt, rounds and derived key of PBKDF2-HMAC-SHA256 over the password's
// UTF-8 bytes; the clear password is never kept. A credential that is not
// valid (a malformed stored value) verifies nothing.
struct AdminCredential {
  std::array<uint8_t, 16> salt{};
  uint32_t iterations = 0;
  std::array<uint8_t, 32> key{};
  bool valid = false;
};

// PBKDF2-HMAC-SHA256 into out (size bytes); false when the derivation failed.
bool pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, uint32_t iterations,
                  unsigned char* out, int size);

// A credential with a fresh random salt and the edition's round count.
AdminCredential makeAdminCredential(const QString& password);
// True when typed derives the credential's key; compared in constant time.
bool verifyAdminPassword(const AdminCredential& credential, const QString& typed);

// The stored form: "$pbkdf2-sha256$<rounds>$<base64 salt>$<base64 key>".
QString credentialText(const AdminCredential& credential);
// Reads the stored form. A text that is not exactly that layout (fields,
// 16-byte salt, 32-byte key, 1 to 10,000,000 rounds) gives an invalid
// credential.
AdminCredential parseCredentialText(const QString& text);

// The older form earlier versions wrote: the password padded with "+" to the
// next multiple of four (a multiple gains four) and written column by column.
// Characters beyond the last whole group of four are ignored.
QString decodeLegacyPassword(const QString& stored);

// "login"/"password": empty → the edition's default password (nothing
// written); "$…" → that credential (malformed: invalid, logged); anything else
// → the older form, decoded once and written back hashed.
AdminCredential loadAdminCredential();
// A new credential for password, written to "login"/"password" and returned.
AdminCredential storeAdminPassword(const QString& password);
