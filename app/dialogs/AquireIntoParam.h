// The record of one acquire-into run: where and how the intake names and writes the pages' files.
#pragma once

#include <QString>

#include <cstdint>

// A plain value the main window copies and keeps; the intake advances
// startIndex as it numbers files.
struct AquireIntoParam {
  QString aquireIntoPath;
  bool subFolderByTime = false;
  bool subFolderByBlank = false;
  bool subFolderByColor = false;
  int32_t jpegQuality = 80;
  int32_t tiffCompBW = 1;
  int32_t tiffCompClr = 1;
  int32_t tiffQuality = 80;
  QString namePrefix;
  int32_t startIndex = 1;
  int32_t digit = 3;    // digits of the file number, 1..5
  int32_t evenOdd = 0;  // 0 all pages, 1 odd pages, 2 even pages
  QString suffix;       // the file-name extension, without the dot
  bool ocr = false;
  bool multiFile = false;
  int32_t multiCustom = 0;  // 1: a file per multiPages pages; 0: all pages in one file
  int32_t multiPages = 1;
};
