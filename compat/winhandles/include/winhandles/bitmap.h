// A DIB-section bitmap: the info header and colour table it was made with and
// the pixel memory it owns. Only the library that makes one can tell whether a
// pointer is a live bitmap (it keeps the register); others treat HBITMAP as
// opaque.
#pragma once

#include <winhandles/dib.h>
#include <winhandles/handles.h>

// DIBSECTION's useful part: the header as created and the colour table.
struct KxBitmap_ {
  BITMAPINFOHEADER header;  // biHeight < 0: top-down
  DWORD colorCount;         // entries used in colors
  RGBQUAD colors[256];
  void* bits;               // pixel memory, rows padded to 4 bytes
};
