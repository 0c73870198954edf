// TWAIN records and constants as the TWAIN 2.x ABI lays them out on x86-64 Linux.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Twpp {

// Fixed-width types, because these sizes are part of the binary interface. A plain long has eight
// bytes on x86-64 Linux and would shift each field behind it.
typedef int8_t TW_INT8;
typedef int16_t TW_INT16;
typedef int32_t TW_INT32;
typedef uint8_t TW_UINT8;
typedef uint16_t TW_UINT16;
typedef uint32_t TW_UINT32;
// Two bytes wide, so a C++ bool must not stand in for it inside a record.
typedef uint16_t TW_BOOL;
typedef void* TW_HANDLE;
typedef void* TW_MEMREF;
// Wide enough for a number or a pointer, which TW_UINT32 is not on a 64-bit system.
typedef uintptr_t TW_UINTPTR;

#pragma pack(push, 2)

// The arrays are longer than their names say: TW_STR32 has 34 bytes. Bound copies with sizeof of
// the field, not with the number in the name. As a function parameter such a type decays to a
// pointer, and sizeof then gives 8.
typedef char TW_STR32[34];
typedef char TW_STR64[66];
typedef char TW_STR128[130];
typedef char TW_STR255[256];

// A fixed-point number, Whole + Frac / 65536. Frac is unsigned and always adds, so -1.5 is Whole =
// -2 and Frac = 32768.
struct TW_FIX32 {
  TW_INT16 Whole;
  TW_UINT16 Frac;
};

struct TW_FRAME {
  TW_FIX32 Left, Top, Right, Bottom;
};

// Four 2-byte numbers and 34 characters make 42 bytes.
struct TW_VERSION {
  TW_UINT16 MajorNum;
  TW_UINT16 MinorNum;
  TW_UINT16 Language;
  TW_UINT16 Country;
  TW_STR32 Info;
};

// SupportedGroups lies at offset 50, which is not a multiple of 4. Natural alignment would move it
// to 52 and shift the three names, so the record matches other TWAIN modules only under the 2-byte
// packing.
struct TW_IDENTITY {
  TW_UINT32 Id;
  TW_VERSION Version;
  TW_UINT16 ProtocolMajor;
  TW_UINT16 ProtocolMinor;
  TW_UINT32 SupportedGroups;
  TW_STR32 Manufacturer;
  TW_STR32 ProductFamily;
  TW_STR32 ProductName;
};

struct TW_STATUS {
  TW_UINT16 ConditionCode;
  TW_UINT16 Data;
};

// The entry point of the source manager. The triplet dg, dat and msg selects the operation, and
// dat decides which record data points to.
typedef TW_UINT16 (*DSMENTRYPROC)(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat,
                                  TW_UINT16 msg, TW_MEMREF data);
// A data source's entry has no dest parameter. The two pointer types must not be cast into each
// other, because the arguments after origin would shift by one.
typedef TW_UINT16 (*DSENTRYPROC)(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
// An application's notification callback has DSM_Entry's shape.
typedef DSMENTRYPROC TWAINCALLBACKPROC;
// Allocation returns a handle, not an address. Memory is reached through the pointer from
// DSM_MEMLOCK, and each lock is paired with an unlock before the handle is freed.
typedef TW_HANDLE (*DSM_MEMALLOCATE)(TW_UINT32 size);
typedef void (*DSM_MEMFREE)(TW_HANDLE handle);
typedef TW_MEMREF (*DSM_MEMLOCK)(TW_HANDLE handle);
typedef void (*DSM_MEMUNLOCK)(TW_HANDLE handle);

// A 4-byte Size and five 8-byte pointers give 44 bytes. The pointers start at offset 4 and are not
// 8-byte aligned, so copy a member out instead of taking its address.
struct TW_ENTRYPOINT {
  TW_UINT32 Size;
  DSMENTRYPROC DSM_Entry;
  DSM_MEMALLOCATE DSM_MemAllocate;
  DSM_MEMFREE DSM_MemFree;
  DSM_MEMLOCK DSM_MemLock;
  DSM_MEMUNLOCK DSM_MemUnlock;
};

// ConType tells which container record, one of the TWON_ values, is behind hContainer. Read it
// before casting the locked memory.
struct TW_CAPABILITY {
  TW_UINT16 Cap;
  TW_UINT16 ConType;
  TW_HANDLE hContainer;
};

// Item is a 4-byte slot whose meaning depends on ItemType. A TW_FIX32 fills it completely with its
// two halves, so its bits have to be copied, not converted as a number.
struct TW_ONEVALUE {
  TW_UINT16 ItemType;
  TW_UINT32 Item;
};

// ItemList is only the start of the items. A container needs 14 bytes plus NumItems times the item
// size: three TWTY_UINT16 items take 14 + 6 = 20. Use offsetof for this, since sizeof also counts
// the placeholder and padding. CurrentIndex and DefaultIndex are positions counted from 0, not
// values.
struct TW_ENUMERATION {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT32 CurrentIndex;
  TW_UINT32 DefaultIndex;
  TW_UINT8 ItemList[1];
};

// All five numbers are 4-byte slots read according to ItemType, so a range of TWTY_FIX32 holds
// TW_FIX32 bits here.
struct TW_RANGE {
  TW_UINT16 ItemType;
  TW_UINT32 MinValue;
  TW_UINT32 MaxValue;
  TW_UINT32 StepSize;
  TW_UINT32 DefaultValue;
  TW_UINT32 CurrentValue;
};

// Sized like TW_ENUMERATION but with a header of 6 bytes: three TWTY_UINT16 items take 12.
struct TW_ARRAY {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  TW_UINT8 ItemList[1];
};

struct TW_USERINTERFACE {
  TW_BOOL ShowUI;
  TW_BOOL ModalUI;
  TW_HANDLE hParent;
};

// An 8-byte pointer and a 2-byte message make 10 bytes; natural alignment would pad this to 16.
struct TW_EVENT {
  TW_MEMREF pEvent;
  TW_UINT16 TWMessage;
};

// EOJ follows at offset 2, which makes 6 bytes in place of the naturally aligned 8.
struct TW_PENDINGXFERS {
  TW_UINT16 Count;
  TW_UINT32 EOJ;
};

struct TW_SETUPMEMXFER {
  TW_UINT32 MinBufSize;
  TW_UINT32 MaxBufSize;
  TW_UINT32 Preferred;
};

// Flags combines TWMF_ bits: who owns the memory, and whether TheMem is a pointer or a handle that
// has to be locked first.
struct TW_MEMORY {
  TW_UINT32 Flags;
  TW_UINT32 Length;
  TW_MEMREF TheMem;
};

// Memory starts at 2 + 6 * 4 = 26 and its TheMem at 26 + 8 = 34. This makes the pointer itself
// unaligned.
struct TW_IMAGEMEMXFER {
  TW_UINT16 Compression;
  TW_UINT32 BytesPerRow;
  TW_UINT32 Columns;
  TW_UINT32 Rows;
  TW_UINT32 XOffset;
  TW_UINT32 YOffset;
  TW_UINT32 BytesWritten;
  TW_MEMORY Memory;
};

struct TW_SETUPFILEXFER {
  TW_STR255 FileName;
  TW_UINT16 Format;
  TW_INT16 VRefNum;
};

// BitsPerSample always has room for eight samples, of which the first SamplesPerPixel count.
struct TW_IMAGEINFO {
  TW_FIX32 XResolution;
  TW_FIX32 YResolution;
  TW_INT32 ImageWidth;
  TW_INT32 ImageLength;
  TW_INT16 SamplesPerPixel;
  TW_INT16 BitsPerSample[8];
  TW_INT16 BitsPerPixel;
  TW_BOOL Planar;
  TW_INT16 PixelType;
  TW_UINT16 Compression;
};

struct TW_IMAGELAYOUT {
  TW_FRAME Frame;
  TW_UINT32 DocumentNumber;
  TW_UINT32 PageNumber;
  TW_UINT32 FrameNumber;
};

// Four 2-byte fields put Item at offset 8. It is pointer-sized because it can carry a handle as
// well as a plain number.
struct TW_INFO {
  TW_UINT16 InfoID;
  TW_UINT16 ItemType;
  TW_UINT16 NumItems;
  TW_UINT16 ReturnCode;
  TW_UINTPTR Item;
};

// Info is the first of NumInfos entries. The block takes 4 + NumInfos * 16 bytes, so 36 for two.
struct TW_EXTIMAGEINFO {
  TW_UINT32 NumInfos;
  TW_INFO Info[1];
};

struct TW_CUSTOMDSDATA {
  TW_UINT32 InfoLength;
  TW_HANDLE hData;
};

// RefCon has only 32 bits and cannot hold a pointer here; TW_CALLBACK2 widens it to pointer size.
// In both records CallBackProc is a plain address to be cast to TWAINCALLBACKPROC before the call.
struct TW_CALLBACK {
  TW_MEMREF CallBackProc;
  TW_UINT32 RefCon;
  TW_INT16 Message;
};

struct TW_CALLBACK2 {
  TW_MEMREF CallBackProc;
  TW_UINTPTR RefCon;
  TW_INT16 Message;
};

#pragma pack(pop)

#pragma pack(push, 2)
// The Windows bitmap headers of a DIB, little-endian.
struct BITMAPFILEHEADER {
  TW_UINT16 bfType;
  // Sits at offset 2 thanks to the packing. Without it the header would grow from 14 to 16 bytes
  // and no longer match a bitmap file.
  TW_UINT32 bfSize;
  TW_UINT16 bfReserved1;
  TW_UINT16 bfReserved2;
  TW_UINT32 bfOffBits;
};
#pragma pack(pop)

// Needs no packing, since each field already falls on its natural boundary and the sum is 40
// bytes.
struct BITMAPINFOHEADER {
  TW_UINT32 biSize;
  TW_INT32 biWidth;
  // A positive height means that the rows are stored from the bottom up, a negative one from the
  // top down.
  TW_INT32 biHeight;
  TW_UINT16 biPlanes;
  TW_UINT16 biBitCount;
  TW_UINT32 biCompression;
  TW_UINT32 biSizeImage;
  TW_INT32 biXPelsPerMeter;
  TW_INT32 biYPelsPerMeter;
  TW_UINT32 biClrUsed;
  TW_UINT32 biClrImportant;
};

static_assert(sizeof(TW_STR32) == 34 && sizeof(TW_STR64) == 66 && sizeof(TW_STR128) == 130 &&
              sizeof(TW_STR255) == 256);
static_assert(sizeof(TW_FIX32) == 4 && sizeof(TW_FRAME) == 16);
static_assert(sizeof(TW_VERSION) == 42 && sizeof(TW_IDENTITY) == 156);
static_assert(offsetof(TW_IDENTITY, ProtocolMajor) == 46 && offsetof(TW_IDENTITY, SupportedGroups) == 50 &&
              offsetof(TW_IDENTITY, ProductName) == 122);
static_assert(sizeof(TW_STATUS) == 4);
static_assert(sizeof(TW_ENTRYPOINT) == 44 && offsetof(TW_ENTRYPOINT, DSM_Entry) == 4);
static_assert(sizeof(TW_CAPABILITY) == 12 && offsetof(TW_CAPABILITY, hContainer) == 4);
static_assert(sizeof(TW_ONEVALUE) == 6 && offsetof(TW_ONEVALUE, Item) == 2);
// Records with a variable tail are checked by the offset of the tail, because their sizeof is not
// the size of a filled container.
static_assert(offsetof(TW_ENUMERATION, ItemList) == 14 && offsetof(TW_ENUMERATION, CurrentIndex) == 6);
static_assert(sizeof(TW_RANGE) == 22 && offsetof(TW_RANGE, CurrentValue) == 18);
static_assert(offsetof(TW_ARRAY, ItemList) == 6);
static_assert(sizeof(TW_USERINTERFACE) == 12 && offsetof(TW_USERINTERFACE, hParent) == 4);
static_assert(sizeof(TW_EVENT) == 10);
static_assert(sizeof(TW_PENDINGXFERS) == 6);
static_assert(sizeof(TW_SETUPMEMXFER) == 12);
static_assert(sizeof(TW_MEMORY) == 16);
static_assert(sizeof(TW_IMAGEMEMXFER) == 42 && offsetof(TW_IMAGEMEMXFER, Memory) == 26 &&
              offsetof(TW_IMAGEMEMXFER, Memory) + offsetof(TW_MEMORY, TheMem) == 34);
static_assert(sizeof(TW_SETUPFILEXFER) == 260);
static_assert(sizeof(TW_IMAGEINFO) == 42);
static_assert(sizeof(TW_IMAGELAYOUT) == 28);
static_assert(sizeof(TW_INFO) == 16 && offsetof(TW_INFO, Item) == 8);
static_assert(offsetof(TW_EXTIMAGEINFO, Info) == 4);
static_assert(sizeof(TW_CUSTOMDSDATA) == 12);
static_assert(sizeof(TW_CALLBACK) == 14 && sizeof(TW_CALLBACK2) == 18);
static_assert(sizeof(BITMAPFILEHEADER) == 14 && sizeof(BITMAPINFOHEADER) == 40);

// Data groups and the flags of SupportedGroups.
constexpr TW_UINT32 DG_CONTROL = 0x1, DG_IMAGE = 0x2, DG_AUDIO = 0x4;
// These share SupportedGroups with the DG_ bits, so test with & and not with ==. An application
// using control and image that sets DF_APP2 has 0x20000003.
constexpr TW_UINT32 DF_DSM2 = 0x10000000, DF_APP2 = 0x20000000, DF_DS2 = 0x40000000;

// Data argument types.
constexpr TW_UINT16 DAT_NULL = 0x0, DAT_CAPABILITY = 0x1, DAT_EVENT = 0x2, DAT_IDENTITY = 0x3, DAT_PARENT = 0x4,
                    DAT_PENDINGXFERS = 0x5, DAT_SETUPMEMXFER = 0x6, DAT_SETUPFILEXFER = 0x7, DAT_STATUS = 0x8,
                    DAT_USERINTERFACE = 0x9, DAT_XFERGROUP = 0xA, DAT_CUSTOMDSDATA = 0xC, DAT_DEVICEEVENT = 0xD,
                    DAT_FILESYSTEM = 0xE, DAT_PASSTHRU = 0xF, DAT_CALLBACK = 0x10, DAT_STATUSUTF8 = 0x11,
                    DAT_CALLBACK2 = 0x12;
// The image arguments fill the 0x100 block and the audio ones the 0x200 block, while the list
// above belongs to DG_CONTROL.
constexpr TW_UINT16 DAT_IMAGEINFO = 0x101, DAT_IMAGELAYOUT = 0x102, DAT_IMAGEMEMXFER = 0x103,
                    DAT_IMAGENATIVEXFER = 0x104, DAT_IMAGEFILEXFER = 0x105, DAT_CIECOLOR = 0x106,
                    DAT_GRAYRESPONSE = 0x107, DAT_RGBRESPONSE = 0x108, DAT_JPEGCOMPRESSION = 0x109,
                    DAT_PALETTE8 = 0x10A, DAT_EXTIMAGEINFO = 0x10B, DAT_FILTER = 0x10C;
constexpr TW_UINT16 DAT_AUDIOFILEXFER = 0x201, DAT_AUDIOINFO = 0x202, DAT_AUDIONATIVEXFER = 0x203;
// This block does not stand for one data group: DAT_ENTRYPOINT goes with DG_CONTROL, the other two
// with DG_IMAGE.
constexpr TW_UINT16 DAT_ICCPROFILE = 0x401, DAT_IMAGEMEMFILEXFER = 0x402, DAT_ENTRYPOINT = 0x403;

// Messages.
constexpr TW_UINT16 MSG_NULL = 0x0, MSG_GET = 0x1, MSG_GETCURRENT = 0x2, MSG_GETDEFAULT = 0x3, MSG_GETFIRST = 0x4,
                    MSG_GETNEXT = 0x5, MSG_SET = 0x6, MSG_RESET = 0x7, MSG_QUERYSUPPORT = 0x8, MSG_GETHELP = 0x9,
                    MSG_GETLABEL = 0xA, MSG_GETLABELENUM = 0xB, MSG_SETCONSTRAINT = 0xC;
// These travel the other way, from the data source to the application, through its callback or its
// event loop.
constexpr TW_UINT16 MSG_XFERREADY = 0x101, MSG_CLOSEDSREQ = 0x102, MSG_CLOSEDSOK = 0x103, MSG_DEVICEEVENT = 0x104;
constexpr TW_UINT16 MSG_OPENDSM = 0x301, MSG_CLOSEDSM = 0x302;
constexpr TW_UINT16 MSG_OPENDS = 0x401, MSG_CLOSEDS = 0x402, MSG_USERSELECT = 0x403;
constexpr TW_UINT16 MSG_DISABLEDS = 0x501, MSG_ENABLEDS = 0x502, MSG_ENABLEDSUIONLY = 0x503;
// Goes with a TW_EVENT. TWRC_DSEVENT or TWRC_NOTDSEVENT tells the application whether the source
// used the event.
constexpr TW_UINT16 MSG_PROCESSEVENT = 0x601;
constexpr TW_UINT16 MSG_ENDXFER = 0x701, MSG_STOPFEEDER = 0x702;
constexpr TW_UINT16 MSG_CHANGEDIRECTORY = 0x801, MSG_CREATEDIRECTORY = 0x802, MSG_DELETE = 0x803,
                    MSG_FORMATMEDIA = 0x804, MSG_GETCLOSE = 0x805, MSG_GETFIRSTFILE = 0x806, MSG_GETINFO = 0x807,
                    MSG_GETNEXTFILE = 0x808, MSG_RENAME = 0x809, MSG_COPY = 0x80A,
                    MSG_AUTOMATICCAPTUREDIRECTORY = 0x80B;
constexpr TW_UINT16 MSG_PASSTHRU = 0x901, MSG_REGISTER_CALLBACK = 0x902;
constexpr TW_UINT16 MSG_RESETALL = 0xA01;
// Message numbers from here up are left to vendors, so a standard message stays below 0x8000.
constexpr TW_UINT16 MSG_CUSTOMBASE = 0x8000;

// Return codes.
constexpr TW_UINT16 TWRC_SUCCESS = 0, TWRC_FAILURE = 1, TWRC_CHECKSTATUS = 2, TWRC_CANCEL = 3, TWRC_DSEVENT = 4,
                    TWRC_NOTDSEVENT = 5, TWRC_XFERDONE = 6, TWRC_ENDOFLIST = 7, TWRC_INFONOTSUPPORTED = 8,
                    TWRC_DATANOTAVAILABLE = 9, TWRC_BUSY = 10, TWRC_SCANNERLOCKED = 11;

// Condition codes.
constexpr TW_UINT16 TWCC_SUCCESS = 0, TWCC_BUMMER = 1, TWCC_LOWMEMORY = 2, TWCC_NODS = 3, TWCC_MAXCONNECTIONS = 4,
                    TWCC_OPERATIONERROR = 5, TWCC_BADCAP = 6, TWCC_BADPROTOCOL = 9, TWCC_BADVALUE = 10,
                    TWCC_SEQERROR = 11, TWCC_BADDEST = 12, TWCC_CAPUNSUPPORTED = 13, TWCC_CAPBADOPERATION = 14,
                    TWCC_CAPSEQERROR = 15, TWCC_DENIED = 16, TWCC_FILEEXISTS = 17, TWCC_FILENOTFOUND = 18,
                    TWCC_NOTEMPTY = 19, TWCC_PAPERJAM = 20, TWCC_PAPERDOUBLEFEED = 21, TWCC_FILEWRITEERROR = 22,
                    TWCC_CHECKDEVICEONLINE = 23, TWCC_INTERLOCK = 24, TWCC_DAMAGEDCORNER = 25,
                    TWCC_FOCUSERROR = 26, TWCC_DOCTOOLIGHT = 27, TWCC_DOCTOODARK = 28, TWCC_NOMEDIA = 29;

// Container types.
constexpr TW_UINT16 TWON_ARRAY = 3, TWON_ENUMERATION = 4, TWON_ONEVALUE = 5, TWON_RANGE = 6,
                    TWON_DONTCARE16 = 0xFFFF;

// Item types.
constexpr TW_UINT16 TWTY_INT8 = 0, TWTY_INT16 = 1, TWTY_INT32 = 2, TWTY_UINT8 = 3, TWTY_UINT16 = 4,
                    TWTY_UINT32 = 5, TWTY_BOOL = 6, TWTY_FIX32 = 7, TWTY_FRAME = 8, TWTY_STR32 = 9,
                    TWTY_STR64 = 10, TWTY_STR128 = 11, TWTY_STR255 = 12, TWTY_STR1024 = 13, TWTY_UNI512 = 14,
                    TWTY_HANDLE = 15;

// Message support flags of a capability.
constexpr TW_INT32 TWQC_GET = 0x1, TWQC_SET = 0x2, TWQC_GETDEFAULT = 0x4, TWQC_GETCURRENT = 0x8,
                   TWQC_RESET = 0x10;

// Memory flags of a memory transfer.
constexpr TW_UINT32 TWMF_APPOWNS = 0x1, TWMF_DSMOWNS = 0x2, TWMF_DSOWNS = 0x4, TWMF_POINTER = 0x8,
                    TWMF_HANDLE = 0x10;

// Transfer mechanisms, compressions, file formats.
constexpr TW_UINT16 TWSX_NATIVE = 0, TWSX_FILE = 1, TWSX_MEMORY = 2;
constexpr TW_UINT16 TWCP_NONE = 0, TWCP_GROUP4 = 5, TWCP_JPEG = 6;
constexpr TW_UINT16 TWFF_TIFF = 0, TWFF_BMP = 2, TWFF_JFIF = 4, TWFF_PNG = 7;

// Pixel types, units, pixel flavour, bit order and the rest of the image values.
constexpr TW_UINT16 TWPT_BW = 0, TWPT_GRAY = 1, TWPT_RGB = 2;
constexpr TW_UINT16 TWUN_INCHES = 0, TWUN_CENTIMETERS = 1;
constexpr TW_UINT16 TWPC_CHUNKY = 0;
constexpr TW_UINT16 TWPF_CHOCOLATE = 0;
constexpr TW_UINT16 TWBO_MSBFIRST = 1;
constexpr TW_UINT16 TWDX_1PASSDUPLEX = 1;
constexpr TW_UINT16 TWOR_ROT0 = 0, TWOR_ROT90 = 1, TWOR_ROT180 = 2, TWOR_ROT270 = 3;
constexpr TW_UINT16 TWAS_NONE = 0, TWAS_AUTO = 1, TWAS_CURRENT = 2;
// Negative values, so the type is signed, unlike the constants around it. They must not be stored
// in a TW_UINT16.
constexpr TW_INT32 TWBP_DISABLE = -2, TWBP_AUTO = -1;
constexpr TW_UINT16 TWFT_RED = 0, TWFT_GREEN = 1, TWFT_BLUE = 2, TWFT_NONE = 3;
constexpr TW_UINT16 TWDF_ULTRASONIC = 0, TWDF_BYLENGTH = 1, TWDF_INFRARED = 2;

// Extended image information.
constexpr TW_UINT16 TWEI_BARCODETEXT = 0x1202, TWEI_BARCODETYPE = 0x1203, TWEI_BARCODECOUNT = 0x1219,
                    TWEI_BARCODETEXTLENGTH = 0x121C, TWEI_PAGESIDE = 0x1245;

// Languages and countries.
constexpr TW_UINT16 TWLG_ENGLISH = 2, TWLG_USA = 13, TWLG_CHINESE_SIMPLIFIED = 41, TWLG_CHINESE_TRADITIONAL = 43;
constexpr TW_UINT16 TWCY_USA = 1, TWCY_CHINA = 86;

// Capabilities (the standard ids the source answers are listed where it registers them).
constexpr TW_UINT16 CAP_CUSTOMBASE = 0x8000;
constexpr TW_UINT16 CAP_XFERCOUNT = 0x0001, ICAP_COMPRESSION = 0x0100, ICAP_PIXELTYPE = 0x0101,
                    ICAP_XFERMECH = 0x0103, CAP_SUPPORTEDCAPS = 0x1005;

}  // namespace Twpp
