// Smooth scaling of a large page to a much smaller size, fast enough for a whole A4 page.
#pragma once

#include <QImage>
#include <QSize>

// The picture scaled to size: box-averaged down by the largest whole factor
// that keeps it at least that size (in one pass, for formats of whole bytes
// per channel), then smoothly scaled the rest of the way. Qt's own smooth
// scaling of a whole page takes a third of a second.
QImage scaledPicture(const QImage& picture, QSize size);
