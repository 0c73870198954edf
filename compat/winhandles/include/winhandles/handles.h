/* Opaque handle types that cross library boundaries. Plain C so that C
 * headers (KxBase.h) can name them; the layouts live in the other headers. */
#ifndef WINHANDLES_HANDLES_H
#define WINHANDLES_HANDLES_H

/* A DIB-section bitmap (see winhandles/bitmap.h). */
typedef struct KxBitmap_* HBITMAP;
/* A global memory block (see winhandles/global_memory.h). */
typedef void* HGLOBAL;

#ifdef __cplusplus
struct IStream;
#else
typedef struct IStream IStream;
#endif

#endif
