// Running ImageMagick and friends from the image tests.
#pragma once

#include "KxBase.h"

#include <cstdint>
#include <string>
#include <vector>

// Runs a shell command; its standard output, and its exit status in *status.
std::string RunCommand(const std::string& command, int* status = nullptr);
// The picture as 8-bit RGB or RGBA samples, top-down, as ImageMagick reads it.
std::vector<uint8_t> ImageMagickSamples(const std::string& file, bool alpha);
// Number of differing pixels between two picture files (compare -metric AE).
long ImageMagickDifference(const std::string& a, const std::string& b);

// A packed DIB (info header, colour table, pixels) in global memory holding
// a copy of an image made by the library (types 1, 2, 3, 5).
HGLOBAL PackedDibOf(KxImage image);
// Writes an image as a BMP file through KxBase_CreateDIBFile.
void WriteBmp(KxImage image, const std::string& file);
