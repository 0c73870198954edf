// Names of the files that hold image buffers when memory runs out. The
// scanners of one process, and several processes of one user, share the
// temporary folder, so every name carries the process id and a number that
// no other buffer of the process has.
#pragma once

#include <string>

// "<word>_<process id>"
std::string spill_file_word(const char* word);
unsigned next_spill_number();
