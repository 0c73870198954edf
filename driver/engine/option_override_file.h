// Per-model option override files: the option JSON text in base64 behind a
// 14-byte header (version, reserved byte, file length, two check words).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads and checks the file at path; 0 with the decoded text in out, the
// error number of the failed open, or 9 (EBADF) for a file that breaks the
// format, is not a regular file (a FIFO, a device node) or is larger than any
// override file (8 MiB). out is untouched unless the answer is 0.
int load_base64_file(const std::string& path, std::string& out);

// The check value of a payload as stored: all bits set, XOR every
// little-endian 32-bit word, the 1 to 3 leftover bytes forming a last word.
uint32_t payload_check_value(const void* data, size_t size);

// File name of the override file of a model number in the driver folder.
std::string settings_file_path(const std::string& driver_folder, int model_number);
