// A native transfer's packed bitmap as an image object.
#include "native_image.h"

#include <winhandles/global_memory.h>
#include <winhandles/stream.h>

#include <cstdint>
#include <cstring>

namespace kx::twainuser {
namespace {

uint32_t u32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Pages larger than any A3 600 dpi colour scan are refused rather than trusted.
constexpr uint64_t largest_bitmap = uint64_t(1) << 31;

}  // namespace

size_t packed_bitmap_size(const void* dib) {
    const auto* p = static_cast<const unsigned char*>(dib);
    const uint32_t header = u32(p);
    if (header < 40 || header > 124) {
        return 0;
    }
    const int64_t width = static_cast<int32_t>(u32(p + 4));
    int64_t height = static_cast<int32_t>(u32(p + 8));
    const unsigned bits = u16(p + 14);
    const uint32_t compression = u32(p + 16);
    const uint32_t used = u32(p + 32);
    height = height < 0 ? -height : height;
    if (width <= 0 || height == 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
        compression != 0 || used > 256) {
        return 0;
    }
    const uint64_t colours = used != 0 ? used : bits <= 8 ? (uint64_t(1) << bits) : 0;
    const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t size = header + 4 * colours + stride * static_cast<uint64_t>(height);
    return size > largest_bitmap ? 0 : static_cast<size_t>(size);
}

size_t manager_block_size(Twpp::TW_HANDLE handle) { return GlobalSize(handle); }

KxImage image_from_native(const KxTwainDSM_& owner, Twpp::TW_HANDLE handle) {
    const void* dib = owner.lock(handle);
    if (dib == nullptr) {
        return nullptr;
    }
    struct unlock_at_end {
        const KxTwainDSM_& owner;
        Twpp::TW_HANDLE handle;
        ~unlock_at_end() { owner.unlock(handle); }
    } unlock{owner, handle};
    // A source may hand over less than its bitmap header claims: the bitmap
    // is read only when the whole of it lies within the block.
    const size_t held = manager_block_size(handle);
    if (held < 40) {
        return nullptr;
    }
    const size_t size = packed_bitmap_size(dib);
    if (size == 0 || size > held) {
        return nullptr;
    }
    // The base library reads bitmaps from its own memory blocks.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(GlobalLock(block), dib, size);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    const int made = KxBase_CreateDIBStream(block, &stream);
    GlobalFree(block);
    if (made != 0) {
        return nullptr;
    }
    KxImage image = nullptr;
    if (KxBase_CreateImageFromStream(stream, nullptr, 0, 0, &image) != 0) {
        image = nullptr;
    }
    KxBase_DestroyStream(stream);
    return image;
}

}  // namespace kx::twainuser
