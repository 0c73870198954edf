// MD5, Base64 and DES against the outside programs that define them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "KxBase.h"
#include "svc_test_util.h"

namespace {

// Checks the MD5, Base64 and DES exports against fixed vectors and against md5sum, base64 and
// openssl run on the same bytes. Random input comes from fixed seeds, so a failure can be
// repeated. Helpers wrap the MD5 and Base64 calls and check their return codes, leaving the tests
// to compare strings. The DES exports take the bits of each byte in the opposite order to openssl,
// so key and data are reversed byte by byte on the way to it and the result on the way back.
std::string randomBytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(gen());
  return bytes;
}

std::string hex(const unsigned char* bytes, size_t size) {
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += "0123456789abcdef"[bytes[i] >> 4];
    out += "0123456789abcdef"[bytes[i] & 15];
  }
  return out;
}

std::string md5Hex(const std::string& data) {
  unsigned char digest[16];
  EXPECT_EQ(KxBase_MakeMd5(data.data(), static_cast<uint32_t>(data.size()), digest), 0);
  return hex(digest, 16);
}

TEST(Md5, RfcDigestOfAbc) {
  EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  unsigned char digest[16];
  EXPECT_EQ(KxBase_MakeMd5("abc", 0, digest), 3);
  EXPECT_EQ(KxBase_MakeMd5(nullptr, 3, digest), 3);
  EXPECT_EQ(KxBase_MakeMd5("abc", 3, nullptr), 3);
}

TEST(Md5, AgreesWithMd5sumAroundBlockEdges) {
  // Padding adds one byte and an eight-byte length to 64-byte blocks: 55 bytes still fit one block
  // (55 + 9 = 64) and 56 need a second. 119 and 120 are the same edge one block later.
  for (size_t size : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 4097u, 1u << 20}) {
    const std::string data = randomBytes(size, static_cast<unsigned>(size));
    // md5sum prints a file name after the digest, so only the 32 digits are compared.
    EXPECT_EQ(md5Hex(data), kxtest::run("md5sum", data).substr(0, 32)) << size;
  }
}

std::string encode(const std::string& data) {
  uint64_t length = 0;
  // A null output asks for the length alone; the second call fills a string of just that size.
  EXPECT_EQ(KxBase_Base64Encode(data.data(), data.size(), nullptr, &length), 0);
  std::string text(length, '\0');
  EXPECT_EQ(KxBase_Base64Encode(data.data(), data.size(), &text[0], nullptr), 0);
  return text;
}

std::string decode(const std::string& text) {
  uint64_t length = 0;
  EXPECT_EQ(KxBase_Base64Decode(text.data(), text.size(), nullptr, &length), 0);
  std::string data(length + 1, '\0');  // one spare byte to catch a write beyond the count
  uint64_t written = 0;
  EXPECT_EQ(KxBase_Base64Decode(text.data(), text.size(), &data[0], &written), 0);
  // The length announced by the first call and the count written by the second must agree.
  EXPECT_EQ(written, length);
  EXPECT_EQ(data[length], '\0');
  data.resize(length);
  return data;
}

TEST(Base64, AgreesWithBase64Program) {
  // The sizes 1 to 6 meet each remainder by three twice, and so each amount of padding.
  for (size_t size : {1u, 2u, 3u, 4u, 5u, 6u, 57u, 1000u, 65536u}) {
    const std::string data = randomBytes(size, static_cast<unsigned>(size) + 7);
    const std::string text = encode(data);
    // Without -w0 the program would break its output into lines.
    EXPECT_EQ(text, kxtest::run("base64 -w0", data)) << size;
    EXPECT_EQ(decode(text), kxtest::run("base64 -d", text)) << size;
    EXPECT_EQ(decode(text), data) << size;
  }
}

TEST(Base64, PaddingAndLengths) {
  EXPECT_EQ(encode("abc"), "YWJj");
  EXPECT_EQ(encode("ab"), "YWI=");
  EXPECT_EQ(encode("a"), "YQ==");
  uint64_t length = 0;
  EXPECT_EQ(KxBase_Base64Encode("a", 0, nullptr, &length), 3);
  EXPECT_EQ(KxBase_Base64Encode(nullptr, 1, nullptr, &length), 3);
  EXPECT_EQ(KxBase_Base64Decode("YQ==", 0, nullptr, &length), 3);
  EXPECT_EQ(KxBase_Base64Encode("a", 1, nullptr, nullptr), 0);
}

TEST(Base64, LenientDecodingFollowsTheLastGroupRules) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  // In the last group two characters give one byte and three give two, with or without "=". A "="
  // in the first two places, or one followed by another character, leaves the group empty.
  // Elsewhere 64 is simply shifted in: "YQ==" is 24, 16, 64, 64, so the second byte is 64 >> 2 =
  // 0x10 and the third is 0x40. The "*" counts as 64 too: 24 << 2 | 64 >> 4 = 0x64.
  const Case cases[] = {
      {"YQ==", "a"},
      {"YQ", "a"},
      {"Y", ""},
      {"YWI=", "ab"},
      {"YWI", "ab"},
      {"YW=", "a"},
      {"YWJj", "abc"},
      {"=WJj", ""},
      {"Y=Jj", ""},
      {"YW==", "a"},
      {"YW=j", ""},
      {"Y=", ""},
      // Every group before the last gives three bytes, its "=" counting as 64.
      {"YQ==YQ==", std::string("a\x10\x40"
                               "a")},
      {"Y*Jj", std::string("\x64\x02\x63")},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.text), c.bytes) << c.text;
}

unsigned char reverse(unsigned char b) {
  unsigned char r = 0;
  // Bit i moves to bit 7 - i: 0x13 becomes 0xC8. Doing it twice restores the byte.
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) r |= static_cast<unsigned char>(0x80 >> i);
  return r;
}

std::string reversed(const std::string& bytes) {
  std::string out(bytes);
  for (auto& b : out) b = static_cast<char>(reverse(static_cast<unsigned char>(b)));
  return out;
}

std::string fromHex(const std::string& text) {
  std::string out;
  // Digits are taken in pairs; an odd one at the end would be dropped.
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  return out;
}

TEST(Des, FipsVectorWithBitsReversedPerByte) {
  std::string key = reversed(fromHex("133457799BBCDFF1"));
  std::string data = reversed(fromHex("0123456789ABCDEF"));
  ASSERT_EQ(KxBase_DesEncrypt(&data[0], 8, reinterpret_cast<const unsigned char*>(key.data())), 0);
  EXPECT_EQ(reversed(data), fromHex("85E813540F0AB405"));
  ASSERT_EQ(KxBase_DesDecrypt(&data[0], 8, reinterpret_cast<const unsigned char*>(key.data())), 0);
  EXPECT_EQ(reversed(data), fromHex("0123456789ABCDEF"));
}

TEST(Des, AgreesWithOpensslOnRandomBlocks) {
  const std::string key = randomBytes(8, 99);
  // A hundred whole blocks, since neither the export nor openssl with -nopad takes a partial one.
  const std::string plain = randomBytes(8 * 100, 100);
  std::string data = plain;
  ASSERT_EQ(KxBase_DesEncrypt(&data[0], static_cast<uint32_t>(data.size()),
                              reinterpret_cast<const unsigned char*>(key.data())),
            0);
  std::string keyHex;
  for (unsigned char b : reversed(key))
    keyHex += "0123456789abcdef"[b >> 4], keyHex += "0123456789abcdef"[b & 15];
  // OpenSSL 3 keeps single DES in its legacy provider, which must be named along with the default
  // one.
  const std::string expected = reversed(
      kxtest::run("openssl enc -des-ecb -nopad -provider legacy -provider default -K " + keyHex,
                  reversed(plain)));
  EXPECT_EQ(data, expected);
  ASSERT_EQ(KxBase_DesDecrypt(&data[0], static_cast<uint32_t>(data.size()),
                              reinterpret_cast<const unsigned char*>(key.data())),
            0);
  EXPECT_EQ(data, plain);
}

TEST(Des, IgnoresTheKeysParityBitsAndRefusesPartialBlocks) {
  const unsigned char key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  unsigned char flipped[8];
  // DES ignores the lowest bit of each key byte; with the bits reversed that is the top one, 0x80.
  for (int i = 0; i < 8; ++i) flipped[i] = static_cast<unsigned char>(key[i] ^ 0x80);
  std::string a = "8 bytes!", b = a;
  KxBase_DesEncrypt(&a[0], 8, key);
  KxBase_DesEncrypt(&b[0], 8, flipped);
  EXPECT_EQ(a, b);

  std::string twelve = "twelve bytes";
  EXPECT_EQ(KxBase_DesEncrypt(&twelve[0], 12, key), 3);
  // A refused call must leave the data as it was.
  EXPECT_EQ(twelve, "twelve bytes");
  EXPECT_EQ(KxBase_DesDecrypt(&twelve[0], 0, key), 3);
  EXPECT_EQ(KxBase_DesDecrypt(&twelve[0], 8, nullptr), 3);
}

}  // namespace
