// Tests of the administrator credential: the derivation's known answers, the stored forms and what loading writes.
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QByteArray>

#include "admin/AdminCredential.h"
#include "config/app_config.h"

namespace {

QString storedPassword() { return getConfigString("login", "password", QStringLiteral("<none>")); }

TEST(Pbkdf2, GivesTheKnownAnswersOfRfc7914) {
  struct Row {
    const char* password;
    const char* salt;
    uint32_t iterations;
    const char* hex;  // the first 32 bytes of the RFC's 64-byte keys
  };
  const Row rows[] = {
      {"passwd", "salt", 1, "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"},
      {"Password", "NaCl", 80000, "4ddc1f9a8753e5b38e315758593ec76038f07aaabca1c6f932638d0b67bc52f2"},
  };
  for (const Row& row : rows) {
    unsigned char key[32];
    // PBKDF2 builds its output in digest-sized blocks, so asking for 32 bytes gives the first
    // SHA-256 block, the same bytes that open the RFC's 64-byte key. The assertion stops the test
    // before an unfilled buffer is compared.
    ASSERT_TRUE(pbkdf2Sha256(row.password, row.salt, row.iterations, key, sizeof key));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(key), sizeof key).toHex(), QByteArray(row.hex))
        << row.password;
  }
  unsigned char key[32];
  // A count of 0 and one of 10000001 are refused by the derivation itself; the malformed-value
  // test below uses the same two counts in stored text.
  EXPECT_FALSE(pbkdf2Sha256("a", "b", 0, key, sizeof key));
  EXPECT_FALSE(pbkdf2Sha256("a", "b", 10000001, key, sizeof key));
}

TEST(Credential, VerifiesOnlyItsOwnPasswordAndSurvivesItsStoredForm) {
  const AdminCredential made = makeAdminCredential("Secret_2026");
  ASSERT_TRUE(made.valid);
  EXPECT_EQ(made.iterations, 600000u);
  EXPECT_TRUE(verifyAdminPassword(made, "Secret_2026"));
  // The near misses differ in the case of one letter, by one missing character at the end, and by
  // being empty.
  EXPECT_FALSE(verifyAdminPassword(made, "secret_2026"));
  EXPECT_FALSE(verifyAdminPassword(made, "Secret_202"));
  EXPECT_FALSE(verifyAdminPassword(made, ""));
  // A fresh salt every time.
  EXPECT_NE(makeAdminCredential("Secret_2026").salt, made.salt);

  const QString text = credentialText(made);
  EXPECT_TRUE(text.startsWith("$pbkdf2-sha256$600000$")) << text.toStdString();
  // The parser gets nothing but the text, so a successful check afterwards shows that rounds, salt
  // and key all came through it whole.
  const AdminCredential read = parseCredentialText(text);
  ASSERT_TRUE(read.valid);
  EXPECT_TRUE(verifyAdminPassword(read, "Secret_2026"));
}

TEST(Credential, AMalformedStoredValueVerifiesNothing) {
  const AdminCredential good = makeAdminCredential("pelbrink");
  const QString text = credentialText(good);
  const QStringList fields = text.split('$');  // "", scheme, rounds, salt, key
  const QString salt = fields[3], key = fields[4];
  // 31 bytes encode to 44 padded characters, exactly as 32 bytes do, so the length of the text
  // does not give the short key away; its decoded size does.
  const QString shortKey = QString::fromLatin1(QByteArray(31, 'k').toBase64());
  const QString bad[] = {
      "$pbkdf2-sha256$600000$" + salt,                       // a field missing
      text + "$x",                                           // a field too many
      "$pbkdf2-sha256$0$" + salt + "$" + key,                // no rounds
      "$pbkdf2-sha256$10000001$" + salt + "$" + key,         // too many rounds
      "$pbkdf2-sha256$-5$" + salt + "$" + key,               // not a count
      "$pbkdf2-sha256$600000$" + salt + "$" + shortKey,      // key of 31 bytes
      "$pbkdf2-sha256$600000$" + salt + "$" + key + "==",    // not base64 as written
      "$pbkdf2-sha1$600000$" + salt + "$" + key,             // another scheme
      "$",
  };
  // Each value goes through the configuration as a real one would. An empty entry falls back to
  // the default password, but a damaged one must give an invalid credential, or spoiling the entry
  // would reopen the default.
  for (const QString& value : bad) {
    setConfigString("login", "password", value);
    const AdminCredential loaded = loadAdminCredential();
    EXPECT_FALSE(loaded.valid) << value.toStdString();
    // Neither the default nor the password of the damaged value signs in.
    EXPECT_FALSE(verifyAdminPassword(loaded, "pelbrink")) << value.toStdString();
    // Loading rewrites a value in the older form, so this also shows that a damaged value is not
    // mistaken for that form and replaced.
    EXPECT_EQ(storedPassword(), value) << "left as it was";
  }
}

TEST(Credential, NoStoredValueSignsInWithTheDefaultAndWritesNothing) {
  setConfigString("login", "password", "");
  const AdminCredential loaded = loadAdminCredential();
  EXPECT_TRUE(verifyAdminPassword(loaded, "pelbrink"));
  EXPECT_FALSE(verifyAdminPassword(loaded, "pelbrink1"));
  // The default is applied in memory only; the entry stays empty after a load.
  EXPECT_EQ(storedPassword(), "");
}

TEST(Credential, TheOlderFormIsReadOnceAndRewrittenHashed) {
  struct Row {
    const char* stored;
    const char* clear;
  };
  // "abcd1234" padded "abcd1234++++" in four columns of three; "abcdefgh1234"
  // padded to 16; a length not a multiple of four drops its tail.
  const Row rows[] = {
      {"a1+b2+c3+d4+", "abcd1234"},
      {"ae1+bf2+cg3+dh4+", "abcdefgh1234"},
      {"a1+b2+c3+d4+xy", "abcd1234"},
      {"pr+ei+ln+bk+", "pelbrink"},
  };
  for (const Row& row : rows) {
    // "a1+b2+c3+d4+" has 12 characters, so it is four groups of three. Taking the first character
    // of each group gives "abcd", the second "1234" and the third "++++"; dropping the padding
    // leaves "abcd1234". With "xy" added the length is 14, 14 / 4 is still 3, and the two extra
    // characters are ignored.
    EXPECT_EQ(decodeLegacyPassword(row.stored), row.clear) << row.stored;
    setConfigString("login", "password", row.stored);
    const AdminCredential loaded = loadAdminCredential();
    EXPECT_TRUE(verifyAdminPassword(loaded, row.clear)) << row.stored;
    // Read only after the load, because loading is what replaces the older form with the hashed
    // one.
    const QString rewritten = storedPassword();
    EXPECT_TRUE(rewritten.startsWith("$pbkdf2-sha256$")) << rewritten.toStdString();
    EXPECT_TRUE(verifyAdminPassword(loadAdminCredential(), row.clear));
    // Each hashing takes a fresh salt, so hashing the same password again would change the text.
    // Equality therefore proves that the second load wrote nothing new.
    EXPECT_EQ(storedPassword(), rewritten) << "a hashed value is read as it is";
  }
}

TEST(Credential, StoringWritesTheNewPasswordHashed) {
  const AdminCredential stored = storeAdminPassword("Changed(1)");
  EXPECT_TRUE(verifyAdminPassword(stored, "Changed(1)"));
  EXPECT_FALSE(storedPassword().contains("Changed"));
  // The returned credential is checked first, then one loaded afresh, so both the object in hand
  // and the written entry must match the new password. Once an entry is stored, the default no
  // longer signs in.
  EXPECT_TRUE(verifyAdminPassword(loadAdminCredential(), "Changed(1)"));
  EXPECT_FALSE(verifyAdminPassword(loadAdminCredential(), "pelbrink"));
}

}  // namespace
