// Writing a page as an image file or its OCR document, in place or to a new name, and the texts of result codes.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

#include "KxImgFmt.h"

// The image-writing choices of one save: the "saveParam" values (TIFF
// compressions as the save parameters dialog's list indexes) and whether the
// page is to be recognised into a document.
struct SaveParam {
  int32_t jpegQuality = 0;
  int32_t tiffCompBW = 0;
  int32_t tiffCompClr = 0;
  int32_t tiffQuality = 0;
  bool ocr = false;
};

// Section "saveParam" as stored now ("jpegQuality" 80, "tiffCompBW" 1,
// "tiffCompClr" 1, "tiffQuality" 80 by default); ocr false.
SaveParam readSaveParam();

// The TIFF compression tag of a list choice: a binary page takes compBW
// (1 LZW, 2 CCITT Group 4), any other page compClr (1 LZW, 2 JPEG); any
// other choice is no compression.
uint32_t tiffCompressionFor(bool binaryPage, int32_t compBW, int32_t compClr);
// The image-format library's record for this page.
KxImgFmtSaveInfo saveInfoFor(KxImage image, const SaveParam& param);

// The translated text of a result code ("Failed" for codes it does not know).
QString errorCodeText(int code);

// Writes the image to fileName (UTF-8): without OCR as an image file of the
// name's extension with the given parameters (null: each writer's defaults),
// with OCR as the recognised document of the name's extension through an OCR
// manager of automatic engine choice. The file is written beside the target
// and renamed over it when complete, so a failure leaves an old file whole.
// Answers 0 or the failing step's code.
int saveImageOrOcr(KxImage image, const KxImgFmtSaveInfo* saveInfo, bool ocr, const std::string& fileName);

// Writes an edited page back over its own file: a TIFF file (by extension)
// keeps its first page's compression (LZW when the file cannot be read) and
// becomes a one-page TIFF at the image's resolution; any other file is
// written with the defaults of its extension's writer. Same replacement and
// answers as saveImageOrOcr.
int saveInPlace(KxImage image, const std::string& fileName);
