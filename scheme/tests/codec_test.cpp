/*
 * Pins the Base64 and hex codecs with tables of plain and encoded text. Base64 is tested in both
 * directions, with and without padding, over binary data and on irregular input, which it decodes
 * leniently. Hex is stricter: decoding ends at the first pair that is not two hex digits and keeps
 * the bytes before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "scheme_base64.h"
#include "scheme_hex.h"

namespace {

struct b64_case {
  std::string plain;
  std::string encoded;
};

// RFC 4648 section 10.
const b64_case rfc_cases[] = {
    {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, RfcVectorsBothWays) {
  gb::base64 codec;
  for (const auto& c : rfc_cases) {
    EXPECT_EQ(codec.encode(c.plain), c.encoded) << c.plain;
    EXPECT_EQ(codec.decode(c.encoded), c.plain) << c.encoded;
  }
}

TEST(Base64, EncodeWithoutPaddingDropsOnlyTheEqualsSigns) {
  gb::base64 codec;
  EXPECT_EQ(codec.encode(std::string("f"), false), "Zg");
  EXPECT_EQ(codec.encode(std::string("fo"), false), "Zm8");
  EXPECT_EQ(codec.encode(std::string("foo"), false), "Zm9v");
}

TEST(Base64, BinaryBytesRoundTrip) {
  gb::base64 codec;
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // Lengths run 0, 37, 74 up to 222. As 37 leaves 1 when divided by 3, they cycle through the
  // three tail sizes, so full groups and both padded endings occur.
  for (size_t n = 0; n <= all.size(); n += 37) {
    std::string part = all.substr(0, n);
    EXPECT_EQ(codec.decode(codec.encode(part)), part);
    EXPECT_EQ(codec.decode(codec.encode(part, false)), part);
  }
}

TEST(Base64, LenientDecoding) {
  gb::base64 codec;
  // Plain texts with NUL bytes are built by count, since a literal would end at the first NUL. In
  // the last row "Z" has the value 25, and 25 * 4 = 0x64.
  const b64_case quirks[] = {
      {"foobar", "Zm9v\r\nYmFy"},            // line breaks skipped
      {"foobar", "Z\nm\r9\nvYmFy\r\n"},      // anywhere
      {"fo", "Zm8"},                         // padding optional
      {"f", "Zg=ignored"},                   // first "=" ends the input
      {std::string(3, '\0'), "!!!!"},        // outside the alphabet counts as 0
      {std::string(3, '\0'), "\xC3\xA9\xC3\xA9"},  // bytes from 0x80 too
      {std::string(1, '\x04'), "B"},         // a single value v gives v*4
      {std::string(1, '\xFC'), "/"},         // modulo 256
      {"foo" + std::string(1, '\x64'), "Zm9vZ"},
  };
  for (const auto& c : quirks) EXPECT_EQ(codec.decode(c.encoded), c.plain) << c.encoded;
}

TEST(Hex, EncodesUpperCaseFirstByteFirst) {
  const unsigned char bytes[] = {0x2C, 0x01, 0x00, 0xAB, 0xff};
  EXPECT_EQ(gb::to_hex(bytes, sizeof bytes), "2C0100ABFF");
  EXPECT_EQ(gb::to_hex("", 0), "");
}

TEST(Hex, DecodingStopsAtTheFirstBadPair) {
  // An odd digit at the end forms no pair and is dropped: "414" gives only 0x41. A blank is no
  // digit either, so "2C01 0" stops after two bytes.
  const b64_case cases[] = {
      {"A", "41"},     {"A", "41G2"},        {"A", "414"},         {"", "G1"},
      {"", "4"},       {"\xAB\xCD", "abCD"}, {"\x2C\x01", "2C01 0"}, {std::string(1, '\0'), "00"},
  };
  for (const auto& c : cases) EXPECT_EQ(gb::from_hex(c.encoded), c.plain) << c.encoded;
}

}  // namespace
