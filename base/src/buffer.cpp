// The buffer exports: owned and borrowed byte buffers.
#include <cstdlib>
#include <cstring>
#include <new>

#include "KxBase.h"

struct KxBuffer_ {
  void* data = nullptr;
  size_t size = 0;
  // Decides who frees data. It starts as false, so a buffer is a borrower until makeOwned says
  // otherwise.
  bool owns = false;
};

namespace {

int makeOwned(const void* source, size_t size, KxBuffer* buffer) {
  auto* created = new (std::nothrow) KxBuffer_;
  void* bytes = std::malloc(size);
  // Both allocations are tested together; whichever succeeded is released, as delete and free both
  // accept null. The caller's handle is set only after everything has worked.
  if (!created || !bytes) {
    delete created;
    std::free(bytes);
    return KXBASE_ERR_OUTOFMEMORY;
  }
  // A null source means there is nothing to copy, which is how KxBase_CreateBuffer shares this
  // function.
  if (source) std::memcpy(bytes, source, size);
  created->data = bytes;
  created->size = size;
  created->owns = true;
  *buffer = created;
  return KXBASE_ERR_OK;
}

}  // namespace

extern "C" KXBASE_API int KxBase_CreateBuffer(size_t size, KxBuffer* buffer) {
  if (size == 0 || !buffer) return KXBASE_ERR_INVALIDARG;
  return makeOwned(nullptr, size, buffer);
}

extern "C" KXBASE_API int KxBase_CreateBufferFromData(const void* data, size_t size,
                                                      KxBuffer* buffer) {
  if (!data || size == 0 || !buffer) return KXBASE_ERR_INVALIDARG;
  return makeOwned(data, size, buffer);
}

extern "C" KXBASE_API int KxBase_CreateBufferWithData(void* data, size_t size, KxBuffer* buffer) {
  if (!data || size == 0 || !buffer) return KXBASE_ERR_INVALIDARG;
  auto* created = new (std::nothrow) KxBuffer_;
  if (!created) return KXBASE_ERR_OUTOFMEMORY;
  created->data = data;
  // The owns flag stays false here. Setting it would make KxBase_DestroyBuffer call free on memory
  // that may come from new, a static array or a mapping.
  created->size = size;
  *buffer = created;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_CloneBuffer(KxBuffer src, KxBuffer* buffer) {
  if (!src || !buffer) return KXBASE_ERR_INVALIDARG;
  // No check for a size of 0 is needed: every way of creating a buffer refuses one.
  return makeOwned(src->data, src->size, buffer);
}

extern "C" KXBASE_API int KxBase_GetBufferData(KxBuffer buffer, void** data) {
  if (!buffer || !data) return KXBASE_ERR_INVALIDARG;
  *data = buffer->data;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_GetBufferSize(KxBuffer buffer, size_t* size) {
  if (!buffer || !size) return KXBASE_ERR_INVALIDARG;
  *size = buffer->size;
  return KXBASE_ERR_OK;
}

extern "C" KXBASE_API int KxBase_DestroyBuffer(KxBuffer buffer) {
  if (!buffer) return KXBASE_ERR_INVALIDARG;
  // Must come before the delete, which ends the life of the fields read here.
  if (buffer->owns) std::free(buffer->data);
  delete buffer;
  return KXBASE_ERR_OK;
}
