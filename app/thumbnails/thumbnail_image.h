// The strip's picture conversions: a loaded page as a QImage, and its thumbnail.
#pragma once

#include <QImage>

#include <memory>

#include "KxBase.h"

// A QImage laid over the base-library image's pixels (no copy) for the
// binary, gray, RGB and RGBA types; a null image for any other type. A
// binary page comes back as an owned 8-bit gray copy.
QImage thumbnailSource(KxImage image);

// The picture scaled smoothly to fit size x size keeping its aspect, or
// copied unchanged when it fits already; null when nothing came out.
std::unique_ptr<QImage> createThumbnail(const QImage& image, int size);
