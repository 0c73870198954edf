// Names of the spill files that hold image buffers when memory runs out.
#include "engine/spill_files.h"

#include <unistd.h>

#include <atomic>

std::string spill_file_word(const char* word) {
  return std::string(word) + "_" + std::to_string(static_cast<long>(getpid()));
}

unsigned next_spill_number() {
  static std::atomic<unsigned> number{0};
  return number++;
}
