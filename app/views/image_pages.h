// The pages of an image file, through the image-formats library's generic reader.
#pragma once

#include <QString>

#include "KxBase.h"

// The number of pages of the file (1 for single-page formats); 0 when it
// cannot be opened. The format is found from the file's content.
int imagePageCount(const QString& fileName);

// Page `page` of the file in its natural pixel type, rows top-down; null when
// the file cannot be opened or the page cannot be loaded. The caller destroys
// the image.
KxImage loadImagePage(const QString& fileName, int page);
