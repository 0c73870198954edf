// A minimal byte stream interface, reference counted, and a memory stream
// (CreateStreamOnHGlobal). Objects carry their own code: a stream made in one
// library is used and released through its virtual functions in another.
#pragma once

#include <winhandles/global_memory.h>
#include <winhandles/handles.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef int BOOL;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);

enum : uint32_t { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

struct IStream {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // Reads up to size bytes; *done (if given) receives the count. S_FALSE when
  // fewer bytes were left than asked for.
  virtual HRESULT Read(void* buffer, ULONG size, ULONG* done) = 0;
  virtual HRESULT Write(const void* buffer, ULONG size, ULONG* done) = 0;
  virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0;
  // Total size of the stream in bytes.
  virtual HRESULT Stat(uint64_t* size) = 0;

 protected:
  virtual ~IStream() = default;
};

namespace winhandles {

class MemoryStream final : public IStream {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Read(void* buffer, ULONG size, ULONG* done) override {
    if (buffer == nullptr && size != 0) return E_INVALIDARG;
    uint64_t avail = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    ULONG n = avail < size ? static_cast<ULONG>(avail) : size;
    if (n != 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (done != nullptr) *done = n;
    return n == size ? S_OK : S_FALSE;
  }
  HRESULT Write(const void* buffer, ULONG size, ULONG* done) override {
    if (done != nullptr) *done = 0;
    if (buffer == nullptr && size != 0) return E_INVALIDARG;
    uint64_t end = position_ + size;
    if (end > SIZE_MAX) return E_OUTOFMEMORY;
    try {
      if (end > bytes_.size()) bytes_.resize(static_cast<size_t>(end));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (size != 0) std::memcpy(bytes_.data() + position_, buffer, size);
    position_ = end;
    if (done != nullptr) *done = size;
    return S_OK;
  }
  HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override {
    int64_t base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<int64_t>(position_); break;
      case STREAM_SEEK_END: base = static_cast<int64_t>(bytes_.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    if ((move < 0 && base + move < 0) || (move > 0 && base > INT64_MAX - move))
      return STG_E_INVALIDFUNCTION;
    position_ = static_cast<uint64_t>(base + move);
    if (newPosition != nullptr) *newPosition = position_;
    return S_OK;
  }
  HRESULT Stat(uint64_t* size) override {
    if (size == nullptr) return E_INVALIDARG;
    *size = bytes_.size();
    return S_OK;
  }

  std::vector<unsigned char>& bytes() { return bytes_; }
  // A block to free with the stream.
  void adopt(HGLOBAL global) { adopted_ = global; }

 private:
  ~MemoryStream() override {
    if (adopted_ != nullptr) GlobalFree(adopted_);
  }

  HGLOBAL adopted_ = nullptr;
  std::atomic<ULONG> refs_{1};
  std::vector<unsigned char> bytes_;
  uint64_t position_ = 0;
};

}  // namespace winhandles

// A memory stream at position 0. Without a block it starts empty and owns its
// memory; with one it starts with a copy of the block's bytes, and the block
// is freed with the stream when deleteOnRelease is set (the stream never
// writes back into it).
inline HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL deleteOnRelease, IStream** stream) {
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  auto* memory = new (std::nothrow) winhandles::MemoryStream();
  if (memory == nullptr) return E_OUTOFMEMORY;
  if (global != nullptr) {
    const void* data = GlobalLock(global);
    if (data == nullptr) {
      memory->Release();
      return E_INVALIDARG;
    }
    size_t size = GlobalSize(global);
    try {
      memory->bytes().assign(static_cast<const unsigned char*>(data),
                             static_cast<const unsigned char*>(data) + size);
    } catch (const std::bad_alloc&) {
      GlobalUnlock(global);
      memory->Release();
      return E_OUTOFMEMORY;
    }
    GlobalUnlock(global);
    if (deleteOnRelease) memory->adopt(global);
  }
  *stream = memory;
  return S_OK;
}
