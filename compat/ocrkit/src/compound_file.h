// A compound document file (version 3, 512-byte sectors) holding one stream, as old Office files are.
#ifndef QUORBIT_COMPOUND_FILE_H
#define QUORBIT_COMPOUND_FILE_H

#include <string>

namespace quorbit {

// The stream is padded to 4096 bytes so it lives in regular sectors (no
// mini stream). False when the stream is too large for a header-only FAT
// index or the file cannot be written.
bool write_compound_file(const std::string& file_name, const std::u16string& stream_name,
                         std::string stream);

}  // namespace quorbit

#endif
