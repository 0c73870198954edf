// Byte-level golden exchanges: hand-written transcripts of what a host sends
// and what a device answers, replayed from the host's side against an
// emulated device. Family-neutral; the text format is in sim/README.md.
#pragma once

#include "kxsim_api.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace usbscan {
class device_handle;
}

namespace kxsim::golden {

// Literal bytes, or a 32-bit little-endian variable ("$name").
struct token {
  std::vector<uint8_t> bytes;
  std::string variable;
};

struct step {
  enum class kind {
    out,   // the host writes these bytes in one bulk OUT transfer
    in,    // the host reads that many bytes in one bulk IN transfer; they must match
    data,  // the host reads `count` bytes (a variable) and keeps them as `name`
  };
  kind what = kind::out;
  uint8_t endpoint = 0;
  std::vector<token> tokens;
  std::string count;  // data: the variable holding the byte count
  std::string name;   // data: the name the bytes are kept under
  int line = 0;
};

struct transcript {
  std::string title;
  nlohmann::json device = nlohmann::json::object();  // scenario entry fields
  std::vector<step> steps;
};

KXSIM_API bool parse(const std::string& text, transcript& out, std::string* error);
KXSIM_API bool load(const std::string& path, transcript& out, std::string* error);

struct replay_result {
  bool ok = true;
  std::string failure;  // "line N: ..." of the first mismatch
  std::map<std::string, uint32_t> values;
  std::map<std::string, std::vector<uint8_t>> blobs;
};

// Plays the host's side over an opened device. A variable is bound by the
// first IN step that names it and compared (IN) or substituted (OUT) after.
KXSIM_API replay_result replay(const transcript& t, usbscan::device_handle& device,
                               unsigned timeout_ms = 2000);

}  // namespace kxsim::golden
