// Cutting a record's raw data into its encoded images, per model family.
#include "pipeline/image_decoders.h"

#include "edition.h"

namespace kx::pipeline {

namespace model_code = kx::edition::model_code;

BreloDecode::BreloDecode(const shared_bytes& raw) {
  constexpr size_t block = 1024;
  constexpr size_t payload = block - 1;
  auto front = std::make_shared<std::vector<uint8_t>>();
  auto back = std::make_shared<std::vector<uint8_t>>();
  if (raw) {
    const std::vector<uint8_t>& bytes = *raw;
    // A 2500-byte record gives blocks at 0 and 1024; the last 452 bytes do not fill one.
    for (size_t at = 0; at + block <= bytes.size(); at += block) {
      const uint8_t marker = bytes[at + payload];
      std::vector<uint8_t>* side = marker == 0 ? front.get() : marker == 255 ? back.get() : nullptr;
      if (side) side->insert(side->end(), bytes.begin() + at, bytes.begin() + at + payload);
    }
  }
  // Both sides are pushed even when empty or when raw is null, so index 0 stays the front and 1
  // the back.
  buffers_.push_back(front);
  buffers_.push_back(back);
}

// Only BreloDecode copies the bytes; the other two decoders share raw's buffer, so a null raw
// becomes a null entry there. Callers must check the result for null before using it.
std::unique_ptr<IDecode> make_decoder(int model, const shared_bytes& raw) {
  switch (model) {
    case model_code::tovan:
    case model_code::brelo: return std::make_unique<BreloDecode>(raw);
    case model_code::eskel:
    case model_code::fremo:
    case model_code::galtu: return std::make_unique<GRawDecode>(raw);
    case model_code::cindra:
    case model_code::hovra:
    case model_code::dulvar:
    case model_code::ilvek: return std::make_unique<DulvarDecode>(raw);
    default: return nullptr;
  }
}

}  // namespace kx::pipeline
