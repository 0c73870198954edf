// DIB sections and the process-wide register of our bitmaps.
#include "image_dib_section.h"

#include "KxBase.h"
#include "image_object.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

namespace kxbase {
namespace {

struct Register {
  std::mutex lock;  // guards bitmaps
  std::unordered_set<const KxBitmap_*> bitmaps;
};

// The static is built on first use, and C++ makes that initialisation thread-safe, so concurrent
// first callers get the same register.
Register& TheRegister() {
  static Register* reg = new Register();  // outlives every static destructor
  return *reg;
}

}  // namespace

// Builds the header, then the pixels, then the register entry, undoing the earlier steps if a
// later one fails. *bitmap is written only on success.
int CreateDibSection(uint32_t width, uint32_t height, uint32_t type, uint32_t origin,
                     uint64_t dataSize, HBITMAP* bitmap) {
  // Zeroed memory matters here: it leaves colors[0] black for binary images and colorCount at 0
  // for types without a table.
  auto* bm = static_cast<KxBitmap_*>(std::calloc(1, sizeof(KxBitmap_)));
  if (bm == nullptr) return KXBASE_ERR_OUTOFMEMORY;
  BITMAPINFOHEADER& h = bm->header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = static_cast<LONG>(width);
  // A negative height marks a top-down DIB, so 480 rows from the top are stored as -480.
  h.biHeight = origin == KXBASE_IMGORIGIN_TOP ? -static_cast<LONG>(height) : static_cast<LONG>(height);
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(BitsPerPixel(type));
  h.biCompression = BI_RGB;
  h.biXPelsPerMeter = kDibPelsPerMeter;
  h.biYPelsPerMeter = kDibPelsPerMeter;
  if (type == KXBASE_IMGTYPE_BINARY) {
    bm->colorCount = 2;
    bm->colors[1] = RGBQUAD{255, 255, 255, 0};
  } else if (type == KXBASE_IMGTYPE_GRAY) {
    bm->colorCount = 256;
    for (unsigned i = 0; i < 256; ++i) {
      BYTE v = static_cast<BYTE>(i);
      bm->colors[i] = RGBQUAD{v, v, v, 0};
    }
  }
  bm->bits = dataSize <= SIZE_MAX ? std::calloc(1, static_cast<size_t>(dataSize)) : nullptr;
  if (bm->bits == nullptr) {
    std::free(bm);
    return KXBASE_ERR_OUTOFMEMORY;
  }
  // Inserting may throw. The bitmap is then not registered, so DeleteDibSection would ignore it
  // and it must be freed directly.
  try {
    Register& reg = TheRegister();
    std::lock_guard<std::mutex> guard(reg.lock);
    reg.bitmaps.insert(bm);
  } catch (const std::bad_alloc&) {
    std::free(bm->bits);
    std::free(bm);
    return KXBASE_ERR_OUTOFMEMORY;
  }
  *bitmap = bm;
  return KXBASE_ERR_OK;
}

void DeleteDibSection(HBITMAP bitmap) {
  if (bitmap == nullptr) return;
  {
    Register& reg = TheRegister();
    std::lock_guard<std::mutex> guard(reg.lock);
    // Erasing under the lock lets just one of two competing deletes go on to free. An unregistered
    // pointer is dropped without being dereferenced.
    if (reg.bitmaps.erase(bitmap) == 0) return;
  }
  std::free(bitmap->bits);
  std::free(bitmap);
}

// Compares the address without dereferencing it, so stale pointers may be asked about.
bool IsDibSection(HBITMAP bitmap) {
  Register& reg = TheRegister();
  std::lock_guard<std::mutex> guard(reg.lock);
  return reg.bitmaps.count(bitmap) != 0;
}

}  // namespace kxbase
