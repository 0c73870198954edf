// The page handed to the image editor and the editor's picture taken back as a page.
#pragma once

#include <QImage>

#include "editor/owned_image.h"

// The page's pixels wrapped without copying, with its resolution: binary as
// 1-bit, gray as 8-bit gray, RGB as 24-bit and RGBA as 32-bit pictures. BGR
// and BGRA pages, and bottom-up ones, give a null picture: the editor does
// not open them (the viewer keeps its pages top-down). The
// picture is valid while the page lives unchanged.
QImage editorImageOfPage(KxImage page);

// A new top-down page holding a copy of the editor's picture: its format
// gives the type (1-bit 1, 8-bit gray 2, 24-bit RGB 4, 32-bit RGBA 6), the
// resolution is the page's own. Null for other formats or an empty picture.
OwnedImage pageOfEditorImage(const QImage& picture, uint32_t xDpi, uint32_t yDpi);
