/*
 * Checks the loader of option override files, which have a 14-byte header followed by base64 text
 * that decodes to option JSON. A small builder produces valid files, or files with one chosen
 * flaw, and writes them to the temporary folder for the loader to open. The loader answers 0 on
 * success, 2 when the file is missing and 9 when it refuses what it finds.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/option_override_file.h"

namespace {

// base64 of {"global":{"device_type":"Test","option_count":1}}
const std::string example_payload = "eyJnbG9iYWwiOnsiZGV2aWNlX3R5cGUiOiJUZXN0Iiwib3B0aW9uX2NvdW50IjoxfX0=";
const std::string example_text = R"({"global":{"device_type":"Test","option_count":1}})";

// Writes the low byte first whatever the host's byte order, so 0x12345678 becomes 78 56 34 12.
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}

// The defaults give a valid file, and a test changes one field to get one flaw. Length and check
// value are worked out in bytes(), so a replaced payload stays consistent without further care.
struct hsc {
  uint8_t version = 1;
  uint8_t reserved = 0;
  int length_delta = 0;
  uint32_t word_a = 0x12345678;
  uint32_t check_xor = 0;  // XOR-ed into both words' relation
  bool swap_words = false;
  std::string payload = example_payload;
  std::string appended;

  std::string bytes() const {
    std::string s;
    s += static_cast<char>(version);
    s += static_cast<char>(reserved);
    // The length covers header and payload but not the appended bytes: 68 + 14 = 82, the 0x52 in
    // the worked example.
    put32(s, static_cast<uint32_t>(payload.size() + 14 + length_delta));
    // The second word is chosen so that XOR of both words gives the payload's check value.
    // 0x12345678 ^ 0xB0BBF7A2 is 0xA28FA1DA. The first word is therefore free, and swapping the
    // two changes nothing.
    const uint32_t b = word_a ^ payload_check_value(payload.data(), payload.size()) ^ check_xor;
    put32(s, swap_words ? b : word_a);
    put32(s, swap_words ? word_a : b);
    return s + payload + appended;
  }
};

std::string temp_file(const std::string& name, const std::string& bytes) {
  const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(OverrideFile, WorkedExampleHeader) {
  EXPECT_EQ(payload_check_value(example_payload.data(), example_payload.size()), 0xB0BBF7A2u);
  const std::string head = hsc().bytes().substr(0, 14);
  // The explicit length is needed because the header contains NUL bytes.
  const std::string expected("\x01\x00\x52\x00\x00\x00\x78\x56\x34\x12\xda\xa1\x8f\xa2", 14);
  EXPECT_EQ(head, expected);
}

TEST(OverrideFile, LoaderAnswers) {
  hsc crlf;
  // The line break counts towards length and check value, yet decoding has to skip it.
  crlf.payload = example_payload.substr(0, 30) + "\r\n" + example_payload.substr(30);
  hsc xored;
  xored.word_a = 0xCAFEBABE;
  hsc swapped;
  swapped.swap_words = true;
  struct {
    const char* what;
    std::string bytes;
    int answer;
  } cases[] = {
      {"valid", hsc().bytes(), 0},
      {"crlf payload", crlf.bytes(), 0},
      {"other word A", xored.bytes(), 0},
      {"swapped words", swapped.bytes(), 0},
      {"version 2", [] { hsc h; h.version = 2; return h.bytes(); }(), 9},
      {"reserved 1", [] { hsc h; h.reserved = 1; return h.bytes(); }(), 9},
      {"length short", [] { hsc h; h.length_delta = -1; return h.bytes(); }(), 9},
      {"appended byte", [] { hsc h; h.appended = "A"; return h.bytes(); }(), 9},
      {"bad check", [] { hsc h; h.check_xor = 0x100; return h.bytes(); }(), 9},
      {"13 bytes", hsc().bytes().substr(0, 13), 9},
      {"empty", std::string(), 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = "untouched";
    EXPECT_EQ(load_base64_file(temp_file("case.hsc", c.bytes), out), c.answer);
    // A failed load must leave the output string as it was.
    EXPECT_EQ(out, c.answer == 0 ? example_text : "untouched");
  }
  std::string out;
  EXPECT_EQ(load_base64_file(temp_file("x", "") + ".missing", out), 2);

  // A FIFO or a device node in the file's place is not read (a FIFO would
  // block the driver's start), nor is a file beyond any override file.
  const std::string fifo = temp_file("fifo", "") + ".hsc";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(load_base64_file(fifo, out), 9);
  EXPECT_EQ(load_base64_file("/dev/zero", out), 9);
  hsc huge;
  // Header and check value are right and the length is a multiple of 4, so size alone is the
  // reason for the refusal.
  huge.payload = std::string((8u << 20) + 4, 'A');
  EXPECT_EQ(load_base64_file(temp_file("huge.hsc", huge.bytes()), out), 9);
}

TEST(OverrideFile, FiveByteTailFormsALastWord) {
  const std::string payload = "abcde";
  // The check starts from all ones and XORs little-endian words. "abcd" is 0x64636261 and the
  // left-over "e" is padded with zeros to 0x65, giving 0x9B9C9DFB.
  const uint32_t words = 0xFFFFFFFFu ^ 0x64636261u ^ 0x65u;
  EXPECT_EQ(payload_check_value(payload.data(), payload.size()), words);
  hsc h;
  h.payload = payload;
  std::string out;
  EXPECT_EQ(load_base64_file(temp_file("tail.hsc", h.bytes()), out), 0);
}

TEST(OverrideFile, FileNameHasFourHexDigits) {
  EXPECT_EQ(settings_file_path("/opt/drv/", 0x12), "/opt/drv//settings/0012.hsc");
  // Four digits is a minimum: longer ids are not cut. The root's trailing slash is kept, hence the
  // double slash.
  EXPECT_EQ(settings_file_path("/opt/drv/", 0xab301), "/opt/drv//settings/ab301.hsc");
}

}  // namespace
