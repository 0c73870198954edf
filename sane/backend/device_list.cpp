// Building the device list block handed to frontends.
#include "device_list.h"

#include <cstdlib>
#include <cstring>

namespace {
// Packs the scanner records into one heap block that a single free releases. build_device_list()
// first adds up the sizes, then fills pointers, records and texts in that order. The sum and put()
// both rely on padded(), so the cursor ends exactly at the block's end.
size_t padded(const char* text, size_t room) { return (strnlen(text, room - 1) + 1 + 3) & ~size_t(3); }

char* put(char*& cursor, const char* text, size_t room) {
  char* at = cursor;
  const size_t length = strnlen(text, room - 1);
  memcpy(at, text, length);
  at[length] = '\0';
  // Five characters and their zero take 6 bytes, so the cursor moves by 8.
  cursor += padded(text, room);
  return at;
}
}  // namespace

const SANE_Device** build_device_list(const scanner_info* devices, int count) {
  // A negative count gives a list holding just the null pointer.
  if (count < 0) count = 0;
  const size_t pointers = (static_cast<size_t>(count) + 1) * sizeof(SANE_Device*);
  size_t bytes = pointers + static_cast<size_t>(count) * sizeof(SANE_Device);
  for (int i = 0; i < count; ++i) {
    const scanner_info& d = devices[i];
    bytes += padded(d.name, sizeof(d.name)) + padded(d.vendor, sizeof(d.vendor)) +
             padded(d.model, sizeof(d.model)) + padded(d.type, sizeof(d.type));
  }
  char* block = static_cast<char*>(calloc(1, bytes));
  if (!block) return nullptr;
  auto** list = reinterpret_cast<SANE_Device**>(block);
  // Records follow whole pointers, which keeps them aligned; texts come last because they need no
  // alignment.
  auto* records = reinterpret_cast<SANE_Device*>(block + pointers);
  char* texts = block + pointers + static_cast<size_t>(count) * sizeof(SANE_Device);
  for (int i = 0; i < count; ++i) {
    const scanner_info& d = devices[i];
    records[i].name = put(texts, d.name, sizeof(d.name));
    records[i].vendor = put(texts, d.vendor, sizeof(d.vendor));
    records[i].model = put(texts, d.model, sizeof(d.model));
    records[i].type = put(texts, d.type, sizeof(d.type));
    list[i] = &records[i];
  }
  list[count] = nullptr;
  return const_cast<const SANE_Device**>(list);
}
