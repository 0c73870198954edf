/* libpdflib: writes image-only PDF 1.4 documents, one JPEG per page, each
 * page written out as it ends. The entry points the image formats library
 * calls, loaded by name at run time.
 *
 * Errors: a call that fails on its input (a file that cannot be created, an
 * image that cannot be loaded) answers -1 under the error policy "return";
 * every other error (a call out of place, an unknown option or handle, a
 * write that fails) raises an exception: a long jump to the buffer that
 * pdf_jbuf armed, after which pdf_catch answers 1:
 *
 *   if (setjmp(pdf_jbuf(p)->jbuf) == 0) { ...calls... }
 *   if (pdf_catch(p)) { ...the calls raised... }
 *
 * An exception with no buffer armed leaves the object failed: every later
 * call raises again, and only PDF_delete is of use. A failed write leaves the
 * document failed the same way. Numbers in the file never depend on the
 * locale. */
#ifndef PDFLIB_H
#define PDFLIB_H

#include <setjmp.h>
#include <stddef.h>

#if defined(__GNUC__)
#define PDFLIB_API __attribute__((visibility("default")))
#else
#define PDFLIB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PDF_s PDF;

typedef struct pdf_jmpbuf {
  jmp_buf jbuf;
} pdf_jmpbuf;

/* Null when memory is short. */
PDFLIB_API PDF* PDF_new(void);
/* An unfinished document leaves no file: the file takes its name only when
 * PDF_end_document has written it whole. */
PDFLIB_API void PDF_delete(PDF* p);

/* Before a document: "compatibility" "1.4"; "errorpolicy" "return" or
 * "exception" (the default); "hypertextencoding" "host". */
PDFLIB_API void PDF_set_parameter(PDF* p, const char* key, const char* value);

/* filename: UTF-8 text when len is 0, else len bytes of UTF-16 in host order
 * (a byte-order mark is honoured). Creates the file; 1, or -1 when it cannot
 * be created. optlist empty. */
PDFLIB_API int PDF_begin_document(PDF* p, const char* filename, int len, const char* optlist);
/* Writes the page tree, catalogue, cross-reference table and trailer. */
PDFLIB_API void PDF_end_document(PDF* p, const char* optlist);

/* A named virtual file over the caller's bytes, which must stay until it is
 * deleted. filename as for PDF_begin_document; optlist empty. */
PDFLIB_API void PDF_create_pvf(PDF* p, const char* filename, int len, const void* data, size_t size,
                               const char* optlist);
/* 1, or -1 when there is no such virtual file. */
PDFLIB_API int PDF_delete_pvf(PDF* p, const char* filename, int len);

/* imagetype "auto"; filename a virtual file; optlist empty or "page 1".
 * Baseline or progressive 8-bit JPEG, gray or YCbCr/RGB, stored unchanged;
 * its natural size is pixels x 72 / its JFIF resolution (72 dpi without
 * one). The image handle (from 0), or -1 when the image cannot be loaded or
 * its natural size exceeds a PDF 1.4 page (14400 units). */
PDFLIB_API int PDF_load_image(PDF* p, const char* imagetype, const char* filename, int len,
                              const char* optlist);
PDFLIB_API void PDF_close_image(PDF* p, int image);

/* A page of that size in points; 0 and 0 leave it to "adjustpage". */
PDFLIB_API void PDF_begin_page_ext(PDF* p, double width, double height, const char* optlist);
PDFLIB_API void PDF_end_page_ext(PDF* p, const char* optlist);
/* Places the image at its natural size with its lower left corner at x, y;
 * optlist "adjustpage" makes the page x + width by y + height. */
PDFLIB_API void PDF_fit_image(PDF* p, int image, double x, double y, const char* optlist);

/* Arms the exception frame. */
PDFLIB_API pdf_jmpbuf* pdf_jbuf(PDF* p);
/* Disarms it: 1 when an exception was raised since pdf_jbuf. */
PDFLIB_API int pdf_catch(PDF* p);

#ifdef __cplusplus
}
#endif

#endif
