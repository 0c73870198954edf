// Images from files and streams through the decoders.
#include "image_decoded_picture.h"
#include "image_from_picture.h"
#include "image_object.h"

#include <winhandles/stream.h>

#include <cstdio>
#include <new>
#include <vector>

using namespace kxbase;

namespace {

// Whole pictures are read into memory; nothing larger is a scanned page.
constexpr uint64_t kMaxEncodedBytes = uint64_t(1) << 31;

// The size is found by seeking to the end, so the file has to be seekable. An empty file passes:
// zero bytes are asked for and zero are read, and the decoder decides.
bool ReadFile(const char* fileName, std::vector<uint8_t>* bytes) {
  FILE* f = std::fopen(fileName, "rb");
  if (f == nullptr) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  // A failed seek gives -1, which the next line rejects before its cast to unsigned.
  const long size = ok ? std::ftell(f) : -1;
  ok = size >= 0 && uint64_t(size) <= kMaxEncodedBytes && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    try {
      bytes->resize(size_t(size));
      ok = std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
    } catch (const std::bad_alloc&) {
      // Caught here so that the file is still closed below and the exception does not leave
      // through the C exports.
      ok = false;
    }
  }
  std::fclose(f);
  return ok;
}

bool ReadStream(IStream* stream, std::vector<uint8_t>* bytes) {
  uint64_t size = 0;
  if (stream->Stat(&size) != S_OK || size > kMaxEncodedBytes) return false;
  // Reads from the beginning wherever the caller left the position, which is not restored
  // afterwards.
  if (stream->Seek(0, STREAM_SEEK_SET, nullptr) != S_OK) return false;
  try {
    bytes->resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  ULONG done = 0;
  // The cast keeps the value, since size is at most 2^31. A short read fails even when Read
  // reports S_OK.
  return stream->Read(bytes->data(), ULONG(size), &done) == S_OK && done == size;
}

// The decoded picture lives only for this call. The region is checked after decoding, so bytes
// that cannot be decoded give KXBASE_ERR_FAIL even when the region is bad too.
int LoadImage(const std::vector<uint8_t>& bytes, const KxImageRoi* roi, uint32_t type, uint32_t origin,
              KxImage* image) {
  DecodedPicture picture;
  if (!DecodePicture(bytes.data(), bytes.size(), kDefaultDecodeLimits, &picture)) return KXBASE_ERR_FAIL;
  return CreateImageFromPicture(picture, roi, type, origin, image);
}

}  // namespace

extern "C" {

KXBASE_API int KxBase_CreateImageFromFile(const char* fileName, const KxImageRoi* roi, uint32_t type,
                                          uint32_t origin, KxImage* image) {
  if (fileName == nullptr || image == nullptr) return KXBASE_ERR_INVALIDARG;
  std::vector<uint8_t> bytes;
  if (!ReadFile(fileName, &bytes)) return KXBASE_ERR_FAIL;
  return LoadImage(bytes, roi, type, origin, image);
}

KXBASE_API int KxBase_CreateImageFromStream(IStream* stream, const KxImageRoi* roi, uint32_t type,
                                            uint32_t origin, KxImage* image) {
  if (stream == nullptr || image == nullptr) return KXBASE_ERR_INVALIDARG;
  std::vector<uint8_t> bytes;
  if (!ReadStream(stream, &bytes)) return KXBASE_ERR_FAIL;
  return LoadImage(bytes, roi, type, origin, image);
}

}  // extern "C"
