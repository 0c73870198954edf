// Image files for the main program's tests: pages of known sizes written through the image-formats library.
#pragma once

#include <QSize>
#include <QString>
#include <QVector>

#include <cstdint>

namespace apptest {

// Writes a TIFF with one RGB page per size, page i filled with a grey of
// 40 + 60 i, at dpi both ways (0: none given); true on success.
bool writeTiffPages(const QString& fileName, const QVector<QSize>& pages, uint32_t dpi = 0);

// Writes a single-page JPEG of that size filled with the colour (r, g, b).
bool writeJpeg(const QString& fileName, QSize size, int r = 200, int g = 80, int b = 40);

}  // namespace apptest
