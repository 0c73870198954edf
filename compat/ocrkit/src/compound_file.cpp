// Compound document file writer: header, stream sectors, one directory sector, FAT sectors.
#include "compound_file.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace quorbit {

namespace {

// Builds a compound document around one stream in memory, then writes it in one go. The parts
// follow each other as header, stream sectors, directory sector and FAT sectors, so every sector
// number follows from the stream's size. put16 and put32 store numbers low byte first into strings
// that must already be long enough.
constexpr uint32_t sector_size = 512;
constexpr uint32_t fat_entries_per_sector = sector_size / 4;
// The slots fill the header to its end: 76 + 4 * 109 = 512.
constexpr uint32_t header_fat_slots = 109;
constexpr uint32_t free_sector = 0xFFFFFFFF;
constexpr uint32_t end_of_chain = 0xFFFFFFFE;
constexpr uint32_t fat_sector = 0xFFFFFFFD;
constexpr uint32_t no_stream = 0xFFFFFFFF;
constexpr uint32_t mini_stream_cutoff = 4096;

void put16(std::string& b, std::size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One 128-byte directory entry.
std::string directory_entry(const std::u16string& name, uint8_t type, uint32_t child, uint32_t start,
                            uint32_t size) {
  std::string e(128, '\0');
  for (std::size_t i = 0; i < name.size() && i < 31; ++i) put16(e, 2 * i, name[i]);
  // The length is in bytes and counts the closing zero: "Root Entry" has 10 characters and gives
  // 22.
  put16(e, 64, static_cast<uint16_t>((name.size() + 1) * 2));
  e[66] = static_cast<char>(type);
  e[67] = 1;  // black
  put32(e, 68, no_stream);
  put32(e, 72, no_stream);
  put32(e, 76, child);
  put32(e, 116, start);
  put32(e, 120, size);
  return e;
}

}  // namespace

bool write_compound_file(const std::string& file_name, const std::u16string& stream_name,
                         std::string stream) {
  if (stream.size() < mini_stream_cutoff) stream.resize(mini_stream_cutoff, '\0');
  const uint32_t stream_size = static_cast<uint32_t>(stream.size());
  // Rounds up to whole sectors: 5000 bytes take 10 sectors, or 5120 bytes, while the directory
  // entry still states 5000.
  const uint32_t stream_sectors = (stream_size + sector_size - 1) / sector_size;
  stream.resize(static_cast<std::size_t>(stream_sectors) * sector_size, '\0');
  const uint32_t directory_sector = stream_sectors;
  // The FAT has entries for the directory and for its own sectors too, so its size is found by
  // trying. 126 stream sectors need 126 + 1 + 1 = 128 entries and fit one FAT sector; 127 need a
  // second.
  uint32_t fat_sectors = 1;
  while (stream_sectors + 1 + fat_sectors > fat_sectors * fat_entries_per_sector) ++fat_sectors;
  // With 109 FAT sectors there are 13952 entries, which leaves 13842 sectors for the stream, about
  // 7 MB.
  if (fat_sectors > header_fat_slots) return false;

  std::vector<uint32_t> fat(static_cast<std::size_t>(fat_sectors) * fat_entries_per_sector, free_sector);
  // Each entry names the next sector of the stream. For 10 sectors, entries 0 to 8 hold 1 to 9 and
  // entry 9 ends the chain.
  for (uint32_t s = 0; s < stream_sectors; ++s) fat[s] = s + 1 < stream_sectors ? s + 1 : end_of_chain;
  fat[directory_sector] = end_of_chain;
  for (uint32_t f = 0; f < fat_sectors; ++f) fat[directory_sector + 1 + f] = fat_sector;

  std::string header(sector_size, '\0');
  const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  for (int i = 0; i < 8; ++i) header[i] = static_cast<char>(signature[i]);
  put16(header, 24, 0x003E);  // minor version
  put16(header, 26, 0x0003);  // major version 3
  put16(header, 28, 0xFFFE);  // little-endian
  put16(header, 30, 9);       // 512-byte sectors
  put16(header, 32, 6);       // 64-byte mini sectors
  put32(header, 44, fat_sectors);
  put32(header, 48, directory_sector);
  put32(header, 56, mini_stream_cutoff);
  put32(header, 60, end_of_chain);  // no mini FAT
  put32(header, 68, end_of_chain);  // no DIFAT sectors
  for (uint32_t i = 0; i < header_fat_slots; ++i)
    put32(header, 76 + 4 * i, i < fat_sectors ? directory_sector + 1 + i : free_sector);

  // Entries are numbered by position, so the root's child 1 is the stream entry right after it.
  // The stream starts at sector 0, the first one behind the header.
  std::string directory = directory_entry(u"Root Entry", 5, 1, end_of_chain, 0) +
                          directory_entry(stream_name, 2, no_stream, 0, stream_size);
  directory.resize(sector_size, '\0');
  // Unused entries still need their sibling and child fields set to "none".
  for (std::size_t at = 256; at < sector_size; at += 128)
    for (std::size_t f = 68; f < 80; f += 4) put32(directory, at + f, no_stream);

  std::string fat_bytes(fat.size() * 4, '\0');
  for (std::size_t i = 0; i < fat.size(); ++i) put32(fat_bytes, 4 * i, fat[i]);

  std::ofstream out(file_name, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << header << stream << directory << fat_bytes;
  // Closing flushes what is still buffered, so a full disk may show only in the check after it.
  out.close();
  return !out.fail();
}

}  // namespace quorbit
