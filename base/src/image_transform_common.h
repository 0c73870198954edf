// What the transforms share: argument checks and the detour of binary images
// through temporary gray images.
#pragma once

#include "image_object.h"

namespace kxbase {

enum class TransformShape { SameSize, Swapped };

// Checks of every transform with a separate destination: same type, region of
// the shape's size. KXBASE_ERR_OK or the error.
int CheckDestination(const KxImage_& src, const KxImage_& dst, TransformShape shape);

// Pixel work on gray and colour images; regions already checked. src and dst
// may be the same image for the in-place transforms.
using PixelTransform = void (*)(const KxImage_& src, KxImage_& dst);

// Runs a transform on a binary source through gray temporaries and writes the
// result into dst's region (dst may be src). Result of the temporaries.
int TransformBinary(const KxImage_& src, KxImage_& dst, TransformShape shape, PixelTransform transform);

}  // namespace kxbase
