// A native transfer's bitmap, in blocks of our manager's memory functions: read only within the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KxBase.h"
#include "native_image.h"
#include "twaindsm.h"

namespace {

using namespace Twpp;

// The manager's memory functions, as a source receives them.
TW_ENTRYPOINT manager_memory() {
    setenv("TWAIN_DS_PATH", getenv("KX_TEST_ROOT") ? getenv("KX_TEST_ROOT") : "/nonexistent", 1);
    // Static because the manager is still open with this identity after the function returns.
    static TW_IDENTITY app{};
    std::strcpy(app.ProductName, "native image test");
    // DF_APP2 declares a TWAIN 2 application, which the entry point request below depends on.
    app.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
    void* parent = nullptr;
    EXPECT_EQ(DSM_Entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
    TW_ENTRYPOINT e{};
    e.Size = sizeof e;
    EXPECT_EQ(DSM_Entry(&app, nullptr, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &e), TWRC_SUCCESS);
    return e;
}

void put32(std::vector<unsigned char>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A packed 8-bit gray bitmap of width x height with its 256-entry palette.
std::vector<unsigned char> gray_bitmap(uint32_t width, uint32_t height) {
    // Rows are padded to four bytes: a width of 13 would take 16, while 16 and 3000 stay as they
    // are.
    const size_t stride = (width + 3) / 4 * 4;
    // For 16 x 16 this is 40 + 1024 + 256 = 1320 bytes. Header fields not written below keep the
    // 0x80 fill.
    std::vector<unsigned char> b(40 + 1024 + stride * height, 0x80);
    put32(b, 0, 40);
    put32(b, 4, width);
    put32(b, 8, height);
    const uint16_t planes = 1, bits = 8;
    std::memcpy(b.data() + 12, &planes, 2);
    std::memcpy(b.data() + 14, &bits, 2);
    put32(b, 16, 0);
    put32(b, 20, 0);
    // Zero colours used stands for the full table at 8 bits, so packed_bitmap_size counts 256
    // entries of four bytes.
    put32(b, 32, 0);
    put32(b, 36, 0);
    for (uint32_t i = 0; i < 256; ++i) put32(b, 40 + 4 * i, i | i << 8 | i << 16);
    return b;
}

TEST(NativeImage, TheBitmapIsReadOnlyWhenTheBlockHoldsAllOfIt) {
    const TW_ENTRYPOINT memory = manager_memory();
    // Copied out: the record is packed, so its members cannot be bound to references.
    const DSM_MEMALLOCATE allocate = memory.DSM_MemAllocate;
    ASSERT_NE(allocate, nullptr);
    const std::vector<unsigned char> page = gray_bitmap(16, 16);
    // The block size varies apart from the bytes. The 3000 x 3000 header describes 9,001,064 bytes
    // but gets a 1320-byte block; the 20-byte block is refused before its header is read.
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        size_t block;
        bool image;
    } rows[] = {
        {"the whole bitmap", page, page.size(), true},
        {"one byte short", page, page.size() - 1, false},
        {"a header claiming far more", gray_bitmap(3000, 3000), page.size(), false},
        {"less than a header", page, 20, false},
    };
    const KxTwainDSM_ manager{};
    for (const auto& row : rows) {
        TW_HANDLE h = memory.DSM_MemAllocate(static_cast<TW_UINT32>(row.block));
        ASSERT_NE(h, nullptr);
        // The smaller size bounds the copy, as the block may be shorter than the bitmap.
        std::memcpy(memory.DSM_MemLock(h), row.bytes.data(), std::min(row.block, row.bytes.size()));
        memory.DSM_MemUnlock(h);
        // The size must come back exact: if 1319 were rounded up to 1320, the short block would
        // pass as whole.
        EXPECT_EQ(kx::twainuser::manager_block_size(h), row.block) << row.what;
        // The image is built from a copy, so the test still owns the block and frees it
        // separately.
        KxImage image = kx::twainuser::image_from_native(manager, h);
        EXPECT_EQ(image != nullptr, row.image) << row.what;
        if (image != nullptr) {
            KxImageInfo info{};
            KxBase_GetImageInfo(image, &info);
            EXPECT_EQ(info.width, 16u);
            EXPECT_EQ(info.height, 16u);
            KxBase_DestroyImage(image);
        }
        memory.DSM_MemFree(h);
    }
}

}  // namespace
