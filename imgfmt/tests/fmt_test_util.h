// Helpers of the format tests: outside programs, scratch files, images.
#pragma once

#include "KxImgFmt.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Runs a shell command; its standard output, its exit status in *status
// (when null, a non-zero status fails the test).
std::string Shell(const std::string& command, int* status = nullptr);
// True when the program is on PATH.
bool HaveProgram(const char* name);
// A path inside the test's own TMPDIR.
std::string TempPath(const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

struct ImageCloser {
  void operator()(KxImage_* image) const { KxBase_DestroyImage(image); }
};
using Image = std::unique_ptr<KxImage_, ImageCloser>;

// A test picture of the type: a colour gradient with a few sharp edges
// (binary: a checker of 5-pixel squares). Origin top-down unless given.
Image MakeImage(uint32_t width, uint32_t height, uint32_t type, uint32_t origin = KXBASE_IMGORIGIN_TOP);
KxImageInfo InfoOf(KxImage image);
// The picture as RGBA bytes, top row first (through a clone to RGBA).
std::vector<uint8_t> Rgba(KxImage image);
// The picture as ImageMagick reads it: 8-bit RGBA, top row first.
std::vector<uint8_t> MagickRgba(const std::string& file);
std::pair<uint32_t, uint32_t> DpiOf(KxImage image);
// The log lines written so far by this process (the base library's log).
std::string LogText();
