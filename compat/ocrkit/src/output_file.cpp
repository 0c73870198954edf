// Part files of the kit's documents: committed by rename, removed otherwise.
#include "output_file.h"

#include <cstdio>
#include <unistd.h>

namespace quorbit {

output_file::output_file(std::string final_name, const std::string& extension)
    : final_(std::move(final_name)), base_(final_ + ".kxpart"), part_(base_ + extension) {}

output_file::~output_file() {
  if (!committed_) ::unlink(part_.c_str());
}

bool output_file::commit() {
  if (std::rename(part_.c_str(), final_.c_str()) != 0) return false;
  committed_ = true;
  return true;
}

}  // namespace quorbit
