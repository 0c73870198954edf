// Reads the golden exchange files of sim/fremo/golden (format in
// sim/fremo/README.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace golden {

// One element of a byte pattern.
struct token {
  enum kind_t { byte, any, capture, value, jpeg, timeout } kind = byte;
  uint8_t b = 0;
  std::string name;  // capture / value
};

struct step {
  int line = 0;
  bool host_to_device = true;
  enum kind_t { control, bulk, interrupt } kind = control;
  uint8_t request_type = 0, request = 0;
  uint16_t value = 0, index = 0;
  uint8_t endpoint = 0;
  int length = 0;              // IN: bytes asked (control wLength, bulk/interrupt buffer)
  std::string length_name;     // IN: bytes asked, from a capture
  std::vector<token> bytes;
};

struct file {
  nlohmann::json device;
  std::vector<step> steps;
};

// False with *error ("line N: ...") when the file does not follow the format.
bool parse(const std::string& text, file& out, std::string* error);

}  // namespace golden
