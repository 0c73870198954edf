// Fuzz target of the BMP decoder: any bytes are analysed and, when the
// headers pass, decoded into a block of exactly the announced size.
#include "bmp_decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kximgfmt::BmpAnalysis a;
  if (!kximgfmt::BmpAnalyse(data, size, &a)) return 0;
  // Small pictures only: the fuzzer hunts reads out of bounds, not memory.
  if (uint64_t(a.width) * a.height > (1u << 22)) return 0;
  std::vector<uint8_t> rgba(size_t(a.width) * a.height * 4, 0);
  kximgfmt::BmpDecode(data, size, a, rgba.data());
  return 0;
}
