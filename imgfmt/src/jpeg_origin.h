// The JPEG files that images were loaded from, so that an image saved unchanged into a PDF or OFD page keeps its JPEG.
#pragma once

#include <cstdint>
#include <vector>

#include "KxImgFmt.h"

namespace kximgfmt {

// The resolution a JPEG page of `image` carries: the save's density, else
// the image's own (0 where neither gives one).
void PageDpi(KxImage image, const KxJpegSaveInfo* info, uint32_t* xDpi, uint32_t* yDpi);

// Notes that `image`, as it is now, holds exactly what the JPEG file decodes to.
void RememberJpegOrigin(KxImage image, const char* fileName);

// The bytes of the JPEG file `image` was loaded from, when the image and the
// file are both still as they were then, the whole image is to be saved and
// the page would carry the file's resolution (`info` as a JPEG save takes it).
bool UnchangedJpegBytes(KxImage image, const KxJpegSaveInfo* info, std::vector<uint8_t>* bytes);

}  // namespace kximgfmt
