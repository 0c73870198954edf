// A document written under a part name beside its final name, moved there only when complete.
#ifndef QUORBIT_OUTPUT_FILE_H
#define QUORBIT_OUTPUT_FILE_H

#include <string>

namespace quorbit {

class output_file {
 public:
  // The part is "<final>.kxpart" followed by extension (which a writer that
  // adds its own extension to a base name appends).
  output_file(std::string final_name, const std::string& extension);
  ~output_file();
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  const std::string& base() const { return base_; }
  const std::string& part() const { return part_; }
  // Replaces the final file with the part; false (the part removed) on failure.
  bool commit();

 private:
  std::string final_;
  std::string base_;
  std::string part_;
  bool committed_ = false;
};

}  // namespace quorbit

#endif
