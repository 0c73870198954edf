// Feeds mutated seed pictures to the decoders and turns every success into an
// image with a random region and type. Run under AddressSanitizer: any crash
// or over-read stops the run with the sanitizer's report, and the input that
// caused it is written to "crash-input" for replay.
#include "image_decoded_picture.h"
#include "image_from_picture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Decodes each seed unchanged, then until the time is up mutates a copy of a randomly picked seed,
// decodes it and, on success, builds an image from it. One generator supplies all the randomness,
// so the same seed number and the same order of seeds repeat the same inputs. g_current points at
// a mutated input while RunOne works on it, which lets the sanitizer's death callback save it. The
// callback setter is a weak symbol: without a sanitizer runtime it is null and main skips it.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

using Bytes = std::vector<uint8_t>;

// Borrowed from the loop in main, which clears it before the input is destroyed.
const std::vector<uint8_t>* g_current = nullptr;

void SaveCurrentInput() {
  if (g_current == nullptr) return;
  if (FILE* f = std::fopen("crash-input", "wb")) {
    std::fwrite(g_current->data(), 1, g_current->size(), f);
    std::fclose(f);
  }
}

// Small enough that a mutated size field cannot starve the run.
constexpr kxbase::DecodeLimits kFuzzLimits{uint64_t(1) << 22};

// Sorts by the leading bytes, not by file name. Content of no known kind gives an empty string, so
// main keeps such a seed only when no kind was asked for.
std::string KindOf(const Bytes& b) {
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return "bmp";
  if (b.size() >= 4 && b[0] == 0x89 && b[1] == 'P') return "png";
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8) return "jpeg";
  if (b.size() >= 4 && (b[0] == 'I' || b[0] == 'M')) return "tiff";
  if (b.size() >= 3 && b[0] == 'G' && b[1] == 'I') return "gif";
  return "";
}

void Mutate(Bytes* data, std::mt19937& rng) {
  static const uint32_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  const int edits = 1 + int(rng() % 8);
  // Dropping a span can empty the data (10 bytes, at 0, n 20 capped to 10); the check then ends
  // the loop before a modulo by zero.
  for (int e = 0; e < edits && !data->empty(); ++e) {
    const size_t at = rng() % data->size();
    switch (rng() % 7) {
      case 0: (*data)[at] ^= uint8_t(1u << (rng() % 8)); break;
      case 1: (*data)[at] = uint8_t(rng()); break;
      case 2: {  // an interesting little- or big-endian word
        const uint32_t v = kInteresting[rng() % (sizeof kInteresting / sizeof kInteresting[0])];
        const size_t width = (rng() & 1) ? 2 : 4;
        const bool big = rng() & 1;
        // Width 2 writes the low half only: 0x8000 becomes 80 00 big-endian or 00 80
        // little-endian, and 0x7FFFFFFF becomes FF FF. A word that would run past the end is cut
        // there.
        for (size_t i = 0; i < width && at + i < data->size(); ++i)
          (*data)[at + i] = uint8_t(v >> (8 * (big ? width - 1 - i : i)));
        break;
      }
      case 3: data->resize(at + 1); break;  // truncate
      case 4: {                              // drop a span
        const size_t n = std::min(data->size() - at, size_t(rng() % 64));
        data->erase(data->begin() + long(at), data->begin() + long(at + n));
        break;
      }
      case 5: {  // duplicate a span
        const size_t n = std::min(data->size() - at, size_t(rng() % 64));
        // Copied out first, because insert must not be given iterators into the vector it grows.
        Bytes span(data->begin() + long(at), data->begin() + long(at + n));
        data->insert(data->begin() + long(rng() % data->size()), span.begin(), span.end());
        break;
      }
      default: (*data)[at] = uint8_t((*data)[at] + 1 + rng() % 3); break;
    }
  }
}

// One input: decode, and when it decodes, make an image of it.
bool RunOne(const Bytes& input, std::mt19937& rng) {
  kxbase::DecodedPicture picture;
  if (!kxbase::DecodePicture(input.data(), input.size(), kFuzzLimits, &picture)) return false;
  KxImageRoi roi{0, 0, picture.width, picture.height};
  if (rng() & 1) {
    roi.left = rng() % picture.width;
    roi.top = rng() % picture.height;
    // The right and bottom edges are exclusive: width 10 and left 7 give a right edge of 8 to 10,
    // so the region is never empty and stays inside the picture.
    roi.right = roi.left + 1 + rng() % (picture.width - roi.left);
    roi.bottom = roi.top + 1 + rng() % (picture.height - roi.top);
  }
  KxImage image = nullptr;
  // The random arguments may be refused. Only an accepted call leaves an image to destroy; the
  // input counts as decoded either way.
  if (kxbase::CreateImageFromPicture(picture, &roi, rng() % 7, rng() % 3, &image) == KXBASE_ERR_OK)
    KxBase_DestroyImage(image);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <corpus folder> <seconds> [bmp|png|jpeg|tiff|gif] [seed]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const double seconds = std::atof(argv[2]);
  const std::string only = argc > 3 ? argv[3] : "";
  std::mt19937 rng(argc > 4 ? unsigned(std::strtoul(argv[4], nullptr, 10)) : 1u);

  std::vector<Bytes> seeds;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream in(folder + "/" + entry->d_name, std::ios::binary);
      Bytes b((std::istreambuf_iterator<char>(in)), {});
      if (!b.empty() && (only.empty() || KindOf(b) == only)) seeds.push_back(std::move(b));
    }
    closedir(dir);
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "no seeds in %s\n", folder.c_str());
    return 2;
  }

  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(SaveCurrentInput);
  uint64_t runs = 0, decoded = 0;
  for (const Bytes& s : seeds) decoded += RunOne(s, rng) ? 1 : 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // The clock is read once per 64 inputs, so a run can pass its time limit by up to one batch.
    for (int batch = 0; batch < 64; ++batch) {
      Bytes input = seeds[rng() % seeds.size()];
      Mutate(&input, rng);
      g_current = &input;
      decoded += RunOne(input, rng) ? 1 : 0;
      g_current = nullptr;
      ++runs;
    }
  }
  std::fprintf(stderr, "%s: %zu seeds, %llu mutated inputs, %llu decoded, no crash\n",
               only.empty() ? "all" : only.c_str(), seeds.size(), (unsigned long long)runs,
               (unsigned long long)decoded);
  return 0;
}
