// Reading and checking a per-model option override file (header, base64 JSON text).
#include "engine/option_override_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/base64.h"
#include "regular_file.h"

namespace {

// Loads an override file in two stages: the header is checked against the payload as stored, and
// only then is the base64 text decoded. Damage to the file is thus found before decoding, and the
// caller's string is assigned last.
constexpr size_t header_size = 14;
constexpr int bad_file = 9;
// An override file holds one model's option descriptions: far below this.
constexpr size_t max_file_bytes = size_t(8) << 20;

// Each byte is widened before its shift; as a plain int, 0x80 << 24 would not fit.
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

uint32_t payload_check_value(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t check = 0xFFFFFFFFu;
  size_t i = 0;
  for (; i + 4 <= size; i += 4) check ^= le32(p + i);
  // Bytes 01 02 03 04 05 give 0xFFFFFFFF ^ 0x04030201 ^ 0x05 = 0xFBFCFDFB; without leftovers tail
  // stays 0 and changes nothing.
  uint32_t tail = 0;
  for (size_t k = 0; i + k < size; ++k) tail |= uint32_t{p[i + k]} << (8 * k);
  return check ^ tail;
}

int load_base64_file(const std::string& path, std::string& out) {
  std::string content;
  const kx::files::read_status status = kx::files::read_regular(path, max_file_bytes, content);
  if (status == kx::files::read_status::missing) return ENOENT;
  // A zero errno becomes EIO, since returning 0 would mean success.
  if (status == kx::files::read_status::failed) return errno ? errno : EIO;
  // The size test must precede the subtraction below, which would wrap for a shorter file.
  if (status != kx::files::read_status::ok || content.size() < header_size) return bad_file;
  const auto* head = reinterpret_cast<const uint8_t*>(content.data());
  const char* payload_data = content.data() + header_size;
  const size_t payload_size = content.size() - header_size;

  // Counts the header too: a 100-byte payload needs 114 here.
  const uint32_t length = le32(head + 2);
  const uint32_t check = le32(head + 6) ^ le32(head + 10);
  if (head[0] != 1 || head[1] != 0 || check != payload_check_value(payload_data, payload_size) ||
      length != payload_size + header_size) {
    return bad_file;
  }
  out = base64().decode(payload_data, payload_size);
  return 0;
}

std::string settings_file_path(const std::string& driver_folder, int model_number) {
  char name[32];
  snprintf(name, sizeof(name), "/settings/%04x.hsc", static_cast<unsigned>(model_number));
  return driver_folder + name;
}
