// A new image from a decoded picture: region, natural type, origin, dpi.
#pragma once

#include "KxBase.h"
#include "image_decoded_picture.h"

namespace kxbase {

uint32_t NaturalTypeOfPicture(const DecodedPicture& picture);

int CreateImageFromPicture(const DecodedPicture& picture, const KxImageRoi* roi, uint32_t type,
                           uint32_t origin, KxImage* image);

}  // namespace kxbase
