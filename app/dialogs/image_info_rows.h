// The rows of the image information dialog: file size and print size texts, and value lists fitted to their names.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// "999.00 B (999)", "1.21 MB (1,268,736)": divided by 1024 while above 1024
// (up to GB), two decimals, then the exact count grouped by ",".
QString fileSizeText(qint64 bytes);

// "21.00 x 29.70 cm, 8.27 x 11.69 inches"; a direction of resolution 0 reads 0.00.
QString printSizeText(uint32_t width, uint32_t height, uint32_t xDpi, uint32_t yDpi);

// Bits per pixel of a pixel type: binary 1, gray 8, BGR/RGB 24, else 32.
int pixelDepth(uint32_t type);

// values cut to the length of keys, or padded with none.
QStringList fitValuesToKeys(const QStringList& keys, const QStringList& values, const QString& none);
