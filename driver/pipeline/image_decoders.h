// Cuts the raw data of one record into the encoded images it holds, in the
// layout of each model family.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kx::pipeline {

using shared_bytes = std::shared_ptr<const std::vector<uint8_t>>;

class IDecode {
 public:
  virtual ~IDecode() = default;
  std::vector<shared_bytes> buffers() const { return buffers_; }

 protected:
  IDecode() = default;
  std::vector<shared_bytes> buffers_;
};

// Brelo family: 1024-byte blocks of 1023 payload bytes and a side marker
// (0 front, 255 back, anything else ignored); a trailing partial block is
// dropped. Gives the front, then the back.
class BreloDecode : public IDecode {
 public:
  explicit BreloDecode(const shared_bytes& raw);
};

// Fremo family: the raw data is one encoded image.
class GRawDecode : public IDecode {
 public:
  explicit GRawDecode(const shared_bytes& raw) { buffers_.push_back(raw); }
};

// Cindra family: one encoded image holding both sides side by side.
class DulvarDecode : public IDecode {
 public:
  explicit DulvarDecode(const shared_bytes& raw) { buffers_.push_back(raw); }
};

// The decoder of the model's family; null for an unknown model code.
std::unique_ptr<IDecode> make_decoder(int model, const shared_bytes& raw);

}  // namespace kx::pipeline
