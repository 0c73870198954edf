// A native transfer's packed bitmap as an image object.
#pragma once

#include <twain/twain_types.h>

#include "twain_objects.h"

namespace kx::twainuser {

// The bitmap in the manager's memory handle, decoded by the base library;
// null when it is not a bitmap the base library reads, or when the block is
// shorter than the bitmap its header describes.
KxImage image_from_native(const KxTwainDSM_& manager, Twpp::TW_HANDLE handle);

// The bytes of a block the manager allocated: its blocks are global memory
// blocks, which carry their size.
size_t manager_block_size(Twpp::TW_HANDLE handle);

// The bytes of a packed bitmap as its header gives them (information header,
// colour table, rows); 0 when the header is not one of a plausible bitmap.
size_t packed_bitmap_size(const void* dib);

}  // namespace kx::twainuser
