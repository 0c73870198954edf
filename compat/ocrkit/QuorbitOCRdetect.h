/* libQuorbitOCRdetect.so: the OCR kit's entry points, over Tesseract. Every
 * call answers 0 on success and a non-zero QUORBIT_ERR_* code otherwise.
 * File names and texts are UTF-8. */
#ifndef QUORBITOCRDETECT_H
#define QUORBITOCRDETECT_H

#include <stdint.h>

#if defined(__GNUC__)
#define QUORBIT_API __attribute__((visibility("default")))
#else
#define QUORBIT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define QUORBIT_ERR_ARGUMENT 1  /* a null or unknown argument */
#define QUORBIT_ERR_INIT 2      /* the trained data could not be loaded */
#define QUORBIT_ERR_IMAGE 3     /* an input image could not be read */
#define QUORBIT_ERR_RECOGNISE 4 /* recognition failed */
#define QUORBIT_ERR_WRITE 5     /* the output document could not be written */

/* Output kinds of the document calls. */
#define QUORBIT_KIND_PDF 0
#define QUORBIT_KIND_RTF 2
#define QUORBIT_KIND_XLS 5
#define QUORBIT_KIND_TXT 100
#define QUORBIT_KIND_OFD 300

typedef intptr_t (*QuorbitBatchCallback)(intptr_t, int, intptr_t);

QUORBIT_API int ZtOCR_SDKInitialize(void** handle);
QUORBIT_API int ZtOCR_SDKExit(void* handle);
/* *text is a new zero-terminated UTF-8 text of *length bytes, freed with
 * ZtOCR_FreeStrRst. */
QUORBIT_API int ZtOCR_RecognizeFile2Str(const char* fileName, void* handle, char** text, int* length);
QUORBIT_API int ZtOCR_FreeStrRst(char** text);
/* reserved must be null; the kit writes nothing into tmpDir. */
QUORBIT_API int ZtOCR_RecognizeFile(const char* fileName, const char* outFile, int kind, void* handle,
                                    void* reserved, const char* tmpDir);
/* fileNames ends with a null entry; the pages go into outFile in array order.
 * The callbacks are accepted and not called. */
QUORBIT_API int ZtOCR_RecognizeFileBatch(const char** fileNames, const char* outFile, int kind,
                                         void* handle, void* reserved, const char* tmpDir,
                                         QuorbitBatchCallback first, QuorbitBatchCallback second);
/* *direction = Tesseract's orientation id 0..3 (0, 90, 180, 270 degrees);
 * left unchanged when the page shows no text to judge by. */
QUORBIT_API int ZtOCR_GetFileDirect(const char* fileName, void* handle, int* direction);

#ifdef __cplusplus
}
#endif

#endif
