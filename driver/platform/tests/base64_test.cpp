/*
 * Checks how the base64 codec decodes text and how it takes a new alphabet. The tests go through
 * decode(), which passes the text's length, so inputs cannot contain a zero byte, though results
 * can. Each test has its own codec, so an alphabet set in one does not reach another.
 */
#include "platform/base64.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::string decode(const base64& codec, const char* text) {
  return codec.decode(text, strlen(text));
}

// Line breaks are skipped even inside a group of four or between padding signs, and the padding
// may be missing.
TEST(Base64, DecodesRfc4648VectorsAndSkipsLineBreaks) {
  const base64 codec;
  const struct {
    const char* in;
    const char* out;
  } vectors[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
      {"Zm9v\r\nYmFy", "foobar"},
      {"Z\nm\r9vYg\n==", "foob"},
      {"Zm9vYmE", "fooba"},
      {"Zm9vYg", "foob"},
  };
  for (const auto& v : vectors) EXPECT_EQ(decode(codec, v.in), v.out) << v.in;
}

TEST(Base64, SingleTrailingCharacterGivesOneByte) {
  const base64 codec;
  // "Zm9vY": the lone "Y" (24) gives its six bits at the top of one byte.
  EXPECT_EQ(decode(codec, "Zm9vY"), std::string("foo") + static_cast<char>(24 << 2));
}

TEST(Base64, DecodesBinaryBytes) {
  const base64 codec;
  const std::string out = decode(codec, "AP8Q7w==");
  // The explicit length is needed because the first byte is zero and would end a plain C string.
  EXPECT_EQ(out, std::string("\x00\xff\x10\xef", 4));
}

TEST(Base64, SetAlphabet) {
  base64 codec;
  const char standard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  EXPECT_TRUE(codec.set_alphabet(standard));

  std::string repeated = standard;
  // 'A' now stands at both 0 and 63, so the alphabet is ambiguous and must be refused.
  repeated[63] = 'A';
  EXPECT_FALSE(codec.set_alphabet(repeated.c_str()));
  EXPECT_FALSE(codec.set_alphabet("ABC"));
  EXPECT_EQ(decode(codec, "Zm9vYmFy"), "foobar") << "a refused alphabet changed the codec";

  // URL-safe alphabet: '-' and '_' take the places of '+' and '/'.
  std::string url = standard;
  url[62] = '-';
  url[63] = '_';
  EXPECT_TRUE(codec.set_alphabet(url.c_str()));
  // The values 62, 63 and 60 join to the bits of 0xfb 0xff.
  EXPECT_EQ(decode(codec, "-_8="), "\xfb\xff");

  // An alphabet holding '=' pads with the first unused character from '!'.
  std::string with_equal = standard;
  with_equal[63] = '=';
  EXPECT_TRUE(codec.set_alphabet(with_equal.c_str()));
  EXPECT_EQ(decode(codec, "Zg!!"), "f");
  // Here '=' is the digit 63, so four of them give 24 one bits, not padding.
  EXPECT_EQ(decode(codec, "===="), "\xff\xff\xff");
}

}  // namespace
