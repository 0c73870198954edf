/* RyBase: the base utilities library. Every export is a flat C function that
 * answers a KXBASE_ERR_* code. */
#ifndef KXBASE_H
#define KXBASE_H

#include <stdint.h>

#include <winhandles/handles.h>

#if defined(__GNUC__)
/* Keeps the exports visible when the library is built with hidden symbols by default
   (-fvisibility=hidden). Other compilers get an empty macro, so there the build itself has to
   export the names. */
#define KXBASE_API __attribute__((visibility("default")))
#else
#define KXBASE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ------------------------------------------------------- */

#define KXBASE_ERR_OK 0
/* The general failure code. KxBase_WriteConsole answers it when a write breaks off,
   KxBase_MakeCrashFile when no crash is being handled or the dump could not be written in full. */
#define KXBASE_ERR_FAIL 1
/* The buffer exports and KxBase_OpenConsole answer this without touching the caller's handle
   variable, so an old value may still stand there. Test the result code, not the handle. */
#define KXBASE_ERR_OUTOFMEMORY 2
/* In the buffer, console and Base64 exports the arguments are checked first, so nothing has been
   allocated or written when this comes back. */
#define KXBASE_ERR_INVALIDARG 3
/* KxBase_MakeCrashFile answers this whenever its new file cannot be opened, whatever the system's
   reason, so a folder that does not exist is reported this way too. */
#define KXBASE_ERR_ACCESSDENIED 4
#define KXBASE_ERR_NOTSUPPORT 5
#define KXBASE_ERR_NOTIMPL 6
/* The codes are not consecutive: no name stands for 7. A table indexed by code needs an entry for
   the gap. */
#define KXBASE_ERR_TIMEOUT 8
#define KXBASE_ERR_FILENOTEXIST 9
#define KXBASE_ERR_LOADLIBRARY 10
#define KXBASE_ERR_FILEERROR 11

/* ---- Handles ------------------------------------------------------------ */

typedef struct KxImage_* KxImage;
/* Each handle points to a struct of its own that this header leaves incomplete. C callers cannot
   look inside, and the compiler objects when one kind of handle is passed for another, which plain
   void pointers would let through. */
typedef struct KxBuffer_* KxBuffer;
typedef struct KxDll_* KxDll;
typedef struct KxEvent_* KxEvent;
typedef struct KxLock_* KxLock;
typedef struct KxThread_* KxThread;
typedef struct KxMsgPump_* KxMsgPump;

/* ---- Images ------------------------------------------------------------- */

typedef uint32_t KxImageType;
/* Pixel x of a row is bit 7 - x % 8 of byte x / 8. For x = 10 that is byte 1, bit 5, so the mask
   is 0x80 >> 2 = 0x20. */
#define KXBASE_IMGTYPE_BINARY 1u /* 1 bit, MSB first, 1 = white */
#define KXBASE_IMGTYPE_GRAY 2u
#define KXBASE_IMGTYPE_BGR 3u
#define KXBASE_IMGTYPE_RGB 4u
#define KXBASE_IMGTYPE_BGRA 5u
#define KXBASE_IMGTYPE_RGBA 6u

/* The origin describes the order of rows in the buffer, not the direction of y. In a bottom-first
   image 100 rows high, picture row 0 is the last buffer row, 99, and picture row y is buffer row
   99 - y. */
typedef uint32_t KxImageOrigin;
#define KXBASE_IMGORIGIN_TOP 1u    /* buffer starts with the top row */
#define KXBASE_IMGORIGIN_BOTTOM 2u /* buffer starts with the bottom row */

typedef struct KxImageInfo {
  uint32_t width;
  uint32_t height;
  uint32_t type;
  uint32_t widthStep;
  uint32_t origin;
} KxImageInfo;

/* Picture coordinates (y = 0 at the top); right and bottom exclusive. */
typedef struct KxImageRoi {
  /* With exclusive ends the size is a plain difference: left 10 and right 30 cover columns 10 to
     29, 20 in all. The fields are unsigned, so compare left with right before subtracting; 10 - 30
     would wrap to a huge width. */
  uint32_t left;
  uint32_t top;
  uint32_t right;
  uint32_t bottom;
} KxImageRoi;

/* New pixels are cleared: a BGRA image filled from a type without a fourth
 * byte keeps 0 there. */
KXBASE_API int KxBase_CreateImage(uint32_t width, uint32_t height, uint32_t type, uint32_t origin,
                                  KxImage* image);
KXBASE_API int KxBase_CreateImageWithData(uint8_t* data, const KxImageInfo* info, KxImage* image);
KXBASE_API int KxBase_CreateImageFromData(const uint8_t* data, const KxImageInfo* info,
                                          const KxImageRoi* roi, uint32_t type, uint32_t origin,
                                          KxImage* image);
KXBASE_API int KxBase_CloneImage(KxImage source, uint32_t type, uint32_t origin, KxImage* image);
KXBASE_API int KxBase_CopyImage(KxImage source, KxImage destination);
KXBASE_API int KxBase_DestroyImage(KxImage image);
KXBASE_API int KxBase_GetImageInfo(KxImage image, KxImageInfo* info);
KXBASE_API int KxBase_GetImageData(KxImage image, uint8_t** data);
KXBASE_API int KxBase_GetImageROI(KxImage image, KxImageRoi* roi);
KXBASE_API int KxBase_SetImageROI(KxImage image, const KxImageRoi* roi);
KXBASE_API int KxBase_ResetImageROI(KxImage image);
KXBASE_API int KxBase_GetImageDpi(KxImage image, uint32_t* xDpi, uint32_t* yDpi);
KXBASE_API int KxBase_SetImageDpi(KxImage image, uint32_t xDpi, uint32_t yDpi);

/* ---- Image transforms (on the regions of interest) ---------------------- */

/* Destination optional: null or the source itself works in place. */
KXBASE_API int KxBase_ImageFlip(KxImage source, KxImage destination);
KXBASE_API int KxBase_ImageMirror(KxImage source, KxImage destination);
KXBASE_API int KxBase_ImageRotate180(KxImage source, KxImage destination);
KXBASE_API int KxBase_ImageGrayscale(KxImage source, KxImage destination);
KXBASE_API int KxBase_ReverseImage(KxImage source, KxImage destination);
/* Destination required and distinct, its region H wide and W high. */
KXBASE_API int KxBase_ImageRotateLeft(KxImage source, KxImage destination);
/* A source region 200 wide and 100 high needs a destination region 100 wide and 200 high. The
   change of shape is why these four cannot work in place as the group above does. */
KXBASE_API int KxBase_ImageRotateRight(KxImage source, KxImage destination);
KXBASE_API int KxBase_ImageRotateLeftMirror(KxImage source, KxImage destination);
KXBASE_API int KxBase_ImageRotateRightMirror(KxImage source, KxImage destination);

/* ---- Interchange with bitmaps, DIB files and streams -------------------- */

KXBASE_API int KxBase_CreateDIBFile(HGLOBAL dib, const char* fileName);
KXBASE_API int KxBase_CreateDIBStream(HGLOBAL dib, IStream** stream);
KXBASE_API int KxBase_DestroyStream(IStream* stream);
/* Type 0: the picture's natural type; origin 0: top-down. BMP, PNG, JPEG,
 * TIFF (first page) and GIF (first frame) are read; ICO, EMF and WMF are not. */
KXBASE_API int KxBase_CreateImageFromFile(const char* fileName, const KxImageRoi* roi,
                                          uint32_t type, uint32_t origin, KxImage* image);
KXBASE_API int KxBase_CreateImageFromStream(IStream* stream, const KxImageRoi* roi, uint32_t type,
                                            uint32_t origin, KxImage* image);
KXBASE_API int KxBase_CreateImageFromHBITMAP(HBITMAP bitmap, const KxImageRoi* roi, uint32_t type,
                                             uint32_t origin, KxImage* image);
KXBASE_API int KxBase_GetHBITMAPOfImage(KxImage image, HBITMAP* bitmap);
/* Reserved: answer KXBASE_ERR_NOTIMPL. */
KXBASE_API int KxBase_CreateHBITMAPFromImage(KxImage image, HBITMAP* bitmap);
KXBASE_API int KxBase_CreateDIBFromImage(KxImage image, HGLOBAL* dib);

#ifdef __cplusplus
}
#endif

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- services: process log ---- */

#define KXBASE_INFOTYPE_FATAL 1u
/* Each type has a bit of its own, so a set of them fits in one unsigned int. A further type would
   take the next free bit, 32. */
#define KXBASE_INFOTYPE_ERROR 2u
#define KXBASE_INFOTYPE_WARNING 4u
#define KXBASE_INFOTYPE_DESC 8u
#define KXBASE_INFOTYPE_DEBUG 16u

typedef struct KxLogFile_* KxLogFile;
typedef struct KxConsole_* KxConsole;

/* The attribute makes the compiler check the arguments against the format: the format is parameter
   2 and the values start at 3. Both numbers must follow if a parameter is added. Pass text from
   elsewhere as an argument to "%s", since a percent sign in it would otherwise be read as a
   conversion. */
KXBASE_API int KxBase_WriteInfo(unsigned int type, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
KXBASE_API int KxBase_EnableInfo(void);
KXBASE_API int KxBase_DisableInfo(void);

KXBASE_API int KxBase_OpenLog(const char* fileName, KxLogFile* log);
KXBASE_API int KxBase_WriteLog(KxLogFile log, const char* text);
KXBASE_API int KxBase_GetLogFileSize(KxLogFile log, uint64_t* size);
KXBASE_API int KxBase_CloseLog(KxLogFile log);

/* The console is the process's standard error: libraries never write to stdout. */
KXBASE_API int KxBase_OpenConsole(KxConsole* console);
/* A CR LF is added to the text, so "ready" goes out as seven bytes. Null or empty text is refused,
   which means a blank line cannot be written with an empty string. */
KXBASE_API int KxBase_WriteConsole(KxConsole console, const char* text);
/* Deletes the handle only. Standard error stays open, so other console handles and the rest of the
   process can go on writing to it. */
KXBASE_API int KxBase_CloseConsole(KxConsole console);

/* ---- services: INI profile store ---- */
/* Names compare byte for byte; every change rewrites the whole file, atomically. */
KXBASE_API int KxBase_GetProfileInt(const char* iniFile, const char* section, const char* key,
                                    int defaultValue, int* value);
/* Because names compare byte for byte, "Size" and "size" are two different keys. */
KXBASE_API int KxBase_GetProfileString(const char* iniFile, const char* section, const char* key,
                                       const char* defaultValue, char* buf, unsigned int size);
/* Changing 50 keys with 50 calls rewrites the file 50 times, so avoid calling the setters in a
   tight loop. */
KXBASE_API int KxBase_SetProfileInt(const char* iniFile, const char* section, const char* key,
                                    int value);
KXBASE_API int KxBase_SetProfileString(const char* iniFile, const char* section, const char* key,
                                       const char* value);
KXBASE_API int KxBase_RemoveProfileConfig(const char* iniFile, const char* section,
                                          const char* key);
KXBASE_API int KxBase_RemoveProfileSection(const char* iniFile, const char* section);
KXBASE_API int KxBase_RenameProfileSection(const char* iniFile, const char* oldSection,
                                           const char* newSection);
KXBASE_API int KxBase_SearchProfileConfig(const char* iniFile, const char* section,
                                          const char* key);

/* ---- services: folders, paths and file names ---- */
/* Folders end with "/". A text that does not fit with its zero: 1, nothing written. */
KXBASE_API int KxBase_GetConfigPath(char* buf, unsigned int size);
/* The size counts the terminating zero: "/var/log/" has 9 characters and needs at least 10. The 1
   answered for a smaller buffer is KXBASE_ERR_FAIL. As folders carry their final slash, a file
   name can be appended directly. */
KXBASE_API int KxBase_GetLogFilePath(char* buf, unsigned int size);
KXBASE_API int KxBase_GetModuleName(const void* address, char* buf, unsigned int size);
KXBASE_API int KxBase_GetProcessName(char* buf, unsigned int size);
KXBASE_API int KxBase_GetCurrentDir(char* buf, unsigned int size);
KXBASE_API int KxBase_SetCurrentDir(const char* path);
KXBASE_API int KxBase_GetDocumentsPath(char* buf, unsigned int size);
KXBASE_API int KxBase_GetTmpPath(char* buf, unsigned int size);
KXBASE_API int KxBase_GetTmpFileName(const char* suffix, char* buf, unsigned int size);
KXBASE_API int KxBase_GetUuid(char* buf, unsigned int size);
KXBASE_API int KxBase_GetFileName(const char* path, char* buf, unsigned int size);
KXBASE_API int KxBase_GetFilePath(const char* path, char* buf, unsigned int size);
KXBASE_API int KxBase_GetFilePrefix(const char* path, char* buf, unsigned int size);
KXBASE_API int KxBase_GetFileSuffix(const char* path, char* buf, unsigned int size);
KXBASE_API int KxBase_StandardiseFileName(const char* path, char* buf, unsigned int size);
KXBASE_API int KxBase_CreateDir(const char* path);
KXBASE_API int KxBase_DeleteDir(const char* path);
KXBASE_API int KxBase_DeleteFile(const char* path);

/* ---- services: threads, events, locks, message pump and time ---- */
typedef void (*KxThreadFunc)(KxThread thread, void* param);

KXBASE_API int KxBase_OpenThread(KxThreadFunc func, void* param, KxThread* thread);
KXBASE_API int KxBase_CloseThread(KxThread thread);

KXBASE_API int KxBase_CreateEvent(int manualReset, int initialState, KxEvent* event);
KXBASE_API int KxBase_DestroyEvent(KxEvent event);
KXBASE_API int KxBase_SetEvent(KxEvent event);
KXBASE_API int KxBase_ResetEvent(KxEvent event);
KXBASE_API int KxBase_WaitEvent(KxEvent event);
KXBASE_API int KxBase_WaitEventTimeout(KxEvent event, unsigned int milliseconds);

KXBASE_API int KxBase_CreateLock(KxLock* lock);
KXBASE_API int KxBase_DestroyLock(KxLock lock);
KXBASE_API int KxBase_EnterLock(KxLock lock);
KXBASE_API int KxBase_LeaveLock(KxLock lock);

/* Every library that posts or handles messages shares this layout. */
#pragma pack(push, 4)
typedef struct KxMsg {
  uint32_t id; /* 0 is the quit message */
  /* Ownership moves with a successful post. A poster that frees the data after the post was
     accepted frees it a second time or pulls it from under the handler. */
  void* data;  /* freed by the handler, or by the poster when the post is refused */
} KxMsg;
#pragma pack(pop)

typedef void (*KxMsgPumpFunc)(KxMsgPump pump, const KxMsg* msg, void* param);

KXBASE_API int KxBase_CreateMsgPump(KxMsgPump* pump);
KXBASE_API int KxBase_PostPumpMessage(KxMsgPump pump, const KxMsg* msg);
KXBASE_API int KxBase_ExitMsgPump(KxMsgPump pump);
KXBASE_API int KxBase_RunMsgPump(KxMsgPump pump, KxMsgPumpFunc func, void* param);
KXBASE_API int KxBase_DestroyMsgPump(KxMsgPump pump);

typedef struct KxTimeInfo {
  uint16_t year;
  uint16_t month;     /* 1-12 */
  uint16_t day;
  /* Counts from 0 while month counts from 1, so a table of day names is indexed directly and a
     table of month names with month - 1. */
  uint16_t dayOfWeek; /* 0 = Sunday */
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
} KxTimeInfo;

KXBASE_API int KxBase_GetTickCount(uint64_t* tick);
KXBASE_API int KxBase_GetIntervalSeconds(uint64_t begin, uint64_t end, double* seconds);
KXBASE_API int KxBase_GetLocalTime(KxTimeInfo* time);

/* ---- services: named pipes ---- */
typedef struct KxNamedPipeServer_* KxNamedPipeServer;
typedef struct KxNamedPipeClient_* KxNamedPipeClient;

KXBASE_API int KxBase_OpenNamedPipeServer(const char* name, KxNamedPipeServer* server);
KXBASE_API int KxBase_NamedPipeServerRead(KxNamedPipeServer server, void* buffer,
                                          unsigned int size, unsigned int* count);
KXBASE_API int KxBase_NamedPipeServerWrite(KxNamedPipeServer server, const void* data,
                                           unsigned int size, unsigned int* count);
KXBASE_API int KxBase_NamedPipeServerStop(KxNamedPipeServer server);
KXBASE_API int KxBase_CloseNamedPipeServer(KxNamedPipeServer server);

KXBASE_API int KxBase_OpenNamedPipeClient(const char* name, KxNamedPipeClient* client);
KXBASE_API int KxBase_NamedPipeClientRead(KxNamedPipeClient client, void* buffer,
                                          unsigned int size, unsigned int* count);
KXBASE_API int KxBase_NamedPipeClientWrite(KxNamedPipeClient client, const void* data,
                                           unsigned int size, unsigned int* count);
KXBASE_API int KxBase_NamedPipeClientStop(KxNamedPipeClient client);
KXBASE_API int KxBase_CloseNamedPipeClient(KxNamedPipeClient client);

/* ---- services: buffers, libraries and crash dumps ---- */
KXBASE_API int KxBase_CreateBuffer(size_t size, KxBuffer* buffer);
/* Copies the bytes, so the caller may change or free its own data as soon as the call returns. */
KXBASE_API int KxBase_CreateBufferFromData(const void* data, size_t size, KxBuffer* buffer);
/* Borrows the bytes instead of copying them. The caller must keep them alive as long as the handle
   is used and must release them itself, since KxBase_DestroyBuffer leaves them alone. */
KXBASE_API int KxBase_CreateBufferWithData(void* data, size_t size, KxBuffer* buffer);
/* The clone owns a copy of the bytes even when the source only borrows them, so it can outlive
   both the source handle and the borrowed memory. */
KXBASE_API int KxBase_CloneBuffer(KxBuffer src, KxBuffer* buffer);
/* Gives the buffer's own pointer, not a copy: writing through it changes the buffer. For a buffer
   that owns its bytes the pointer is dead after KxBase_DestroyBuffer. */
KXBASE_API int KxBase_GetBufferData(KxBuffer buffer, void** data);
KXBASE_API int KxBase_GetBufferSize(KxBuffer buffer, size_t* size);
KXBASE_API int KxBase_DestroyBuffer(KxBuffer buffer);

/* A name below 0x10000 is an ordinal n, looked up as the symbol "KxOrdinal_<n>". */
KXBASE_API int KxBase_CreateDll(const char* fileName, KxDll* dll);
/* An ordinal travels in the pointer value itself: 5 cast to const char* is looked up as
   "KxOrdinal_5". Such a name must not be read as a string. */
KXBASE_API int KxBase_GetDllProcAddress(KxDll dll, const char* name, void** proc);
KXBASE_API int KxBase_DestroyDll(KxDll dll);

/* Runs inside the signal handler of the crashing thread, so it must keep to async-signal-safe
   calls: no allocation, no stdio, no locks. On x86-64 and AArch64 faultAddress is the address of
   the instruction that was running, not the memory address it tried to reach. */
typedef void (*KxCrashFunc)(void* faultAddress, void* param);

/* The process has one crash function; a later call replaces it and its parameter. The function
   cannot save the process, because the signal is raised again with its default action once it
   returns. */
KXBASE_API int KxBase_RegisterCrashFunc(KxCrashFunc func, void* param);
/* Works only while the registered crash function runs, as only then are the signal's details at
   hand. At other times it answers KXBASE_ERR_FAIL and leaves the file system untouched. */
KXBASE_API int KxBase_MakeCrashFile(const char* fileName);

/* ---- services: MD5, Base64 and DES ---- */
KXBASE_API int KxBase_MakeMd5(const void* data, uint32_t length, unsigned char* digest);
/* A null text only reports the length, so callers can ask first, allocate, then encode. The text
   gets no terminating zero, and its capacity is not passed in: 5 bytes need room for 8 characters. */
KXBASE_API int KxBase_Base64Encode(const void* data, uint64_t length, char* text,
                                   uint64_t* textLength);
/* A null data only reports the exact number of bytes the text gives. Without asking first, 3 bytes
   for every group of 4 characters, a started group included, are enough. */
KXBASE_API int KxBase_Base64Decode(const char* text, uint64_t length, void* data,
                                   uint64_t* dataLength);
/* The length goes in by value and no other comes back, unlike in the Base64 exports, so the caller
   is not told of any change in size. */
KXBASE_API int KxBase_DesEncrypt(void* data, uint32_t length, const unsigned char* key);
KXBASE_API int KxBase_DesDecrypt(void* data, uint32_t length, const unsigned char* key);

#ifdef __cplusplus
}
#endif

#endif
