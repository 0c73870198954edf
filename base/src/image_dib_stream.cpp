// Packed DIBs in global memory written out as BMP files and BMP streams.
#include "KxBase.h"

#include <winhandles/dib.h>
#include <winhandles/global_memory.h>
#include <winhandles/stream.h>

#include <cstdio>
#include <cstring>

namespace {

// Puts a BMP file header in front of a packed DIB held in global memory and writes both to a file
// or to a new memory stream. Both creating exports lock the block through LockedBlock and have
// MakeFileHeader measure it before they open their output, so a block that cannot be measured
// leaves no file or stream behind. The lock is dropped on every return path by the destructor. A
// stream goes back through KxBase_DestroyStream.
inline uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The 14-byte file header for a packed DIB; false when the block does not
// begin with a header we can measure. The pixel offset counts the header's
// own size, the colour table actually present and the bit fields that follow
// a 40-byte header.
bool MakeFileHeader(const uint8_t* dib, size_t size, BITMAPFILEHEADER* fh) {
  // The second test keeps bfSize, the block plus the file header, within 32 bits.
  if (size < sizeof(BITMAPINFOHEADER) || size > UINT32_MAX - sizeof(BITMAPFILEHEADER)) return false;
  const uint32_t headerSize = U32(dib);
  if (headerSize > size) return false;
  uint64_t offset = sizeof(BITMAPFILEHEADER) + uint64_t(headerSize);
  if (headerSize == sizeof(BITMAPCOREHEADER)) {
    const unsigned bits = U16(dib + 10);
    // Core colour tables have 3-byte entries and no count field, so the depth decides: 8 bits give
    // 14 + 12 + 768 = 794.
    if (bits <= 8) offset += 3 * (uint64_t(1) << bits);
  } else if (headerSize >= sizeof(BITMAPINFOHEADER)) {
    const unsigned bits = U16(dib + 14);
    const uint32_t compression = U32(dib + 16);
    const uint32_t used = U32(dib + 32);
    // A nonzero count wins over the bit depth, also above 8 bits. With 8 bits and a count of 0 the
    // offset is 14 + 40 + 1024 = 1078.
    if (used != 0)
      offset += 4 * uint64_t(used);
    else if (bits <= 8)
      offset += 4 * (uint64_t(1) << bits);
    // Longer headers hold the masks within themselves, so only the 40-byte one adds them: 14 + 40
    // + 12 = 66 without a colour table.
    if (headerSize == sizeof(BITMAPINFOHEADER) && compression == BI_BITFIELDS) offset += 12;
    if (headerSize == sizeof(BITMAPINFOHEADER) && compression == BI_ALPHABITFIELDS) offset += 16;
  } else {
    return false;
  }
  if (offset > UINT32_MAX) return false;
  fh->bfType = kBmpSignature;
  fh->bfSize = static_cast<DWORD>(size + sizeof(BITMAPFILEHEADER));
  fh->bfReserved1 = fh->bfReserved2 = 0;
  fh->bfOffBits = static_cast<DWORD>(offset);
  return true;
}

// Locks the block for the life of the object.
class LockedBlock {
 public:
  explicit LockedBlock(HGLOBAL h) : handle_(h), data_(static_cast<const uint8_t*>(GlobalLock(h))) {}
  ~LockedBlock() {
    if (data_ != nullptr) GlobalUnlock(handle_);
  }
  // A copy would unlock the same handle a second time.
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  const uint8_t* data() const { return data_; }
  size_t size() const { return GlobalSize(handle_); }

 private:
  HGLOBAL handle_;
  const uint8_t* data_;
};

}  // namespace

extern "C" {

KXBASE_API int KxBase_CreateDIBFile(HGLOBAL dib, const char* fileName) {
  if (dib == nullptr || fileName == nullptr) return KXBASE_ERR_INVALIDARG;
  LockedBlock block(dib);
  BITMAPFILEHEADER fh;
  if (block.data() == nullptr || !MakeFileHeader(block.data(), block.size(), &fh)) return KXBASE_ERR_FAIL;
  FILE* f = std::fopen(fileName, "wb");
  if (f == nullptr) return KXBASE_ERR_FAIL;
  bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1;
  ok = ok && std::fwrite(block.data(), 1, block.size(), f) == block.size();
  // fclose stands first so that it runs even after a failed write. It also flushes, so an error
  // that shows up only then still fails the call.
  ok = std::fclose(f) == 0 && ok;
  return ok ? KXBASE_ERR_OK : KXBASE_ERR_FAIL;
}

KXBASE_API int KxBase_CreateDIBStream(HGLOBAL dib, IStream** stream) {
  if (dib == nullptr || stream == nullptr) return KXBASE_ERR_INVALIDARG;
  LockedBlock block(dib);
  BITMAPFILEHEADER fh;
  if (block.data() == nullptr || !MakeFileHeader(block.data(), block.size(), &fh)) return KXBASE_ERR_FAIL;
  IStream* s = nullptr;
  // The 1 ties the memory to the stream, which frees it on the last release.
  if (CreateStreamOnHGlobal(nullptr, 1, &s) != S_OK) return KXBASE_ERR_FAIL;
  if (s->Write(&fh, sizeof fh, nullptr) != S_OK ||
      s->Write(block.data(), static_cast<ULONG>(block.size()), nullptr) != S_OK) {
    s->Release();
    return KXBASE_ERR_FAIL;
  }
  *stream = s;
  return KXBASE_ERR_OK;
}

KXBASE_API int KxBase_DestroyStream(IStream* stream) {
  if (stream == nullptr) return KXBASE_ERR_INVALIDARG;
  stream->Release();
  return KXBASE_ERR_OK;
}

}  // extern "C"
