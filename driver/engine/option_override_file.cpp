#include "engine/option_override_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/base64.h"

namespace {

constexpr size_t header_size = 14;
constexpr int bad_file = 9;

uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

struct file_closer {
  void operator()(FILE* f) const { fclose(f); }
};

}  // namespace

uint32_t payload_check_value(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t check = 0xFFFFFFFFu;
  size_t i = 0;
  for (; i + 4 <= size; i += 4) check ^= le32(p + i);
  uint32_t tail = 0;
  for (size_t k = 0; i + k < size; ++k) tail |= uint32_t{p[i + k]} << (8 * k);
  return check ^ tail;
}

int load_base64_file(const std::string& path, std::string& out) {
  std::unique_ptr<FILE, file_closer> file(fopen(path.c_str(), "rb"));
  if (!file) return errno;
  if (fseek(file.get(), 0, SEEK_END) != 0) return bad_file;
  const long size = ftell(file.get());
  if (size < static_cast<long>(header_size) || fseek(file.get(), 0, SEEK_SET) != 0) return bad_file;

  uint8_t head[header_size];
  std::vector<char> payload(static_cast<size_t>(size) - header_size);
  if (fread(head, 1, header_size, file.get()) != header_size ||
      fread(payload.data(), 1, payload.size(), file.get()) != payload.size()) {
    return bad_file;
  }
  file.reset();

  const uint32_t length = le32(head + 2);
  const uint32_t check = le32(head + 6) ^ le32(head + 10);
  if (head[0] != 1 || head[1] != 0 || check != payload_check_value(payload.data(), payload.size()) ||
      length != payload.size() + header_size) {
    return bad_file;
  }
  out = base64().decode(payload.data(), payload.size());
  return 0;
}

std::string settings_file_path(const std::string& driver_folder, int model_number) {
  char name[32];
  snprintf(name, sizeof(name), "/settings/%04x.hsc", static_cast<unsigned>(model_number));
  return driver_folder + name;
}
