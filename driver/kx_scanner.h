// Public interface of the scanner driver library (libscanner.so): the exported
// functions, the records they exchange, the status codes, the event codes of
// the front end's callback and the io-control codes.
#pragma once

#include <sane/sane.h>
#include <stdbool.h>
#include <stdint.h>
#include <time.h>
#include <wchar.h>

// Marks the functions the library exports; the version script limits the set.
#define KX_SCANNER_API __attribute__((visibility("default")))

#ifdef __cplusplus
class kx_scanner;
extern "C" {
#else
typedef struct kx_scanner kx_scanner;
#endif

// Status codes. 0 to 11 keep their SANE meaning.
enum scanner_err {
  SCANNER_ERR_OK = 0,
  SCANNER_ERR_INVALID_PARAMETER = 0x100,
  SCANNER_ERR_USER_CANCELED,
  SCANNER_ERR_INSUFFICIENT_MEMORY,
  SCANNER_ERR_ACCESS_DENIED,
  SCANNER_ERR_IO_PENDING,
  SCANNER_ERR_NOT_EXACT,
  SCANNER_ERR_CONFIGURATION_CHANGED,
  SCANNER_ERR_NOT_OPEN,
  SCANNER_ERR_NOT_START,
  SCANNER_ERR_NOT_ANY_MORE,
  SCANNER_ERR_NO_DATA,
  SCANNER_ERR_HAS_DATA_YET,
  SCANNER_ERR_OUT_OF_RANGE,
  SCANNER_ERR_IO,
  SCANNER_ERR_TIMEOUT,
  SCANNER_ERR_OPEN_FILE_FAILED,
  SCANNER_ERR_CREATE_FILE_FAILED,
  SCANNER_ERR_WRITE_FILE_FAILED,
  SCANNER_ERR_DATA_DAMAGED,
  SCANNER_ERR_OPENED_BY_OTHER_PROCESS,
  SCANNER_ERR_LANG_PAK_LOST,
  SCANNER_ERR_RELOAD_IMAGE_PARAM,
  SCANNER_ERR_RELOAD_OPT_PARAM,

  SCANNER_ERR_USB_INIT_FAILED = 0x5B00,
  SCANNER_ERR_USB_REGISTER_PNP_FAILED,
  SCANNER_ERR_USB_CLAIM_INTERFACE_FAILED,

  SCANNER_ERR_DEVICE_NOT_FOUND = 0xDE00,
  SCANNER_ERR_DEVICE_NOT_SUPPORT,
  SCANNER_ERR_DEVICE_BUSY,
  SCANNER_ERR_DEVICE_SLEEPING,
  SCANNER_ERR_DEVICE_COUNT_MODE,
  SCANNER_ERR_DEVICE_STOPPED,
  SCANNER_ERR_DEVICE_COVER_OPENNED,
  SCANNER_ERR_DEVICE_NO_PAPER,
  SCANNER_ERR_DEVICE_FEEDING_PAPER,
  SCANNER_ERR_DEVICE_DOUBLE_FEEDING,
  SCANNER_ERR_DEVICE_PAPER_JAMMED,
  SCANNER_ERR_DEVICE_STAPLE_ON,
  SCANNER_ERR_DEVICE_PAPER_SKEW,
  SCANNER_ERR_DEVICE_SIZE_CHECK,
  SCANNER_ERR_DEVICE_DOGEAR,
  SCANNER_ERR_DEVICE_NO_IMAGE,
  SCANNER_ERR_DEVICE_SCANN_ERROR,
  SCANNER_ERR_DEVICE_PC_BUSY,
  SCANNER_ERR_DEVICE_MAYBE_IS_HOLE = 0xDE18,
  SCANNER_ERR_DEVICE_DEVS_BOOTING,
  SCANNER_ERR_DEVICE_UNKNOWN_STATUS,
};

// Event codes passed to the front end's callback.
enum scanner_event {
  SCANNER_EVENT_QUERY_ASYNC = 1,
  SCANNER_EVENT_DEVICE_ARRIVED = 4,
  SCANNER_EVENT_DEVICE_LEFT = 5,
  SCANNER_EVENT_DEVICE_MESSAGE = 6,
  SCANNER_EVENT_ERROR = 7,
  SCANNER_EVENT_WORKING = 8,
  SCANNER_EVENT_RAW_IMAGE_RECEIVED = 9,
  SCANNER_EVENT_IMAGE_OK = 10,
  SCANNER_EVENT_SCAN_FINISHED = 12,
  SCANNER_EVENT_DEVICE_CLOSED = 14,
};

// Image status words, bits 0-3 of scanner_image.flag.
enum {
  SANE_Image_Statu_OK = 0,
  SANE_Image_Statu_Blank = 1,
  SANE_Image_Statu_Double = 2,
  SANE_Image_Statu_Jammed = 3,
};

// io-control codes of kx_scanner_control.
enum scanner_io_code {
  IO_CTRL_CODE_START_ONE_PAPER_TEST = 0xC0DE111,
  IO_CTRL_CODE_GET_ABOUT_INFO = 0xC0DE112,
  IO_CTRL_CODE_RESTORE_SETTINGS = 0xC0DE113,
  IO_CTRL_CODE_GET_DEFAULT_VALUE = 0xC0DE114,
  IO_CTRL_CODE_GET_FINAL_IMAGE_FORMAT = 0xC0DE115,
  IO_CTRL_CODE_SET_FINAL_IMAGE_FORMAT = 0xC0DE116,
  IO_CTRL_CODE_ENABLE_AUTO_COLOR = 0xC0DE119,
  IO_CTRL_CODE_SET_ROLLER_NUM = 0xC0DE11A,
  IO_CTRL_CODE_GET_HISTORY_COUNT = 0xC0DE11B,
  IO_CTRL_CODE_GET_PAPER_ON = 0xC0DE11D,
  IO_CTRL_CODE_SET_SLEEP_TIME = 0xC0DE11E,
  IO_CTRL_CODE_GET_SLEEP_TIME = 0xC0DE11F,
  IO_CTRL_CODE_GET_CUSTOM_GAMMA = 0xC0DE120,
  IO_CTRL_CODE_SET_CUSTOM_GAMMA = 0xC0DE121,
  IO_CTRL_CODE_GET_PAPER_SIZE = 0xC0DE123,
  IO_CTRL_CODE_GET_IMAGE_QUEUE_COUNT = 0xC0DE124,
  IO_CTRL_CODE_CONVERT_IMAGE_FORMAT = 0xC0DE125,
  IO_CTRL_CODE_FREE_BUFFER = 0xC0DE126,
  IO_CTRL_CODE_GET_DEVICE_LOG = 0xC0DE127,
  IO_CTRL_CODE_UPDATE_FIRMWARE = 0xC0DE12B,
  IO_CTRL_CODE_GET_SCANNED_NUM = 0xC0DE12C,
  IO_CTRL_CODE_DEVICE_ACTION2 = 0xC0DE12D,
  IO_CTRL_CODE_GET_ROLLER_NUM = 0xC0DE12E,
  IO_CTRL_CODE_SET_FEED_STRENGTH = 0xC0DE12F,
  IO_CTRL_CODE_SET_SKEW_CHECK = 0xC0DE130,
  IO_CTRL_CODE_SET_SKEW_CHECK_LEVEL = 0xC0DE131,
  IO_CTRL_CODE_GET_SCAN_MODE = 0xC0DE132,
  IO_CTRL_CODE_SET_ULTRASONIC_CHECK = 0xC0DE133,
  IO_CTRL_CODE_SET_DEVICE_WORD2 = 0xC0DE134,
  IO_CTRL_CODE_GET_DEVICE_WORD2 = 0xC0DE135,
  IO_CTRL_CODE_SET_CIS_RAW_TEST = 0xC0DE136,
  IO_CTRL_CODE_START = 0xC0DE137,
  IO_CTRL_CODE_START_TEST_SCAN = 0xC0DE138,
  IO_CTRL_CODE_GET_DISTORTION_RESULT = 0xC0DE139,
  IO_CTRL_CODE_SET_DISTORTION_CHECK_VAL = 0xC0DE13A,
  IO_CTRL_CODE_GET_DISTORTION_CHECK_VAL = 0xC0DE13B,
  IO_CTRL_CODE_SET_DEVICE_WORD3 = 0xC0DE13C,
  IO_CTRL_CODE_SET_AUTO_FLAT = 0xC0DE13D,
  IO_CTRL_CODE_SET_COLOR_MODE = 0xC0DE13E,
  IO_CTRL_CODE_SET_RESOLUTION = 0xC0DE13F,
  IO_CTRL_CODE_SET_DEVICE_WORD1 = 0xC0DE140,
  IO_CTRL_CODE_GET_DEVICE_WORD1 = 0xC0DE141,
  IO_CTRL_CODE_SET_SERIAL_NUM = 0xC0DE142,
  IO_CTRL_CODE_GET_SERIAL_NUM = 0xC0DE143,
  IO_CTRL_CODE_GET_FIRMWARE_VERSION = 0xC0DE144,
  IO_CTRL_CODE_GET_IP = 0xC0DE145,
  IO_CTRL_CODE_SET_VENDOR_SERIAL_NUM = 0xC0DE146,
  IO_CTRL_CODE_GET_VENDOR_SERIAL_NUM = 0xC0DE147,
  IO_CTRL_CODE_GET_WAIT_SCAN = 0xC0DE148,
  IO_CTRL_CODE_SET_WAIT_SCAN = 0xC0DE149,
  IO_CTRL_CODE_GET_HOLE_REMOVAL = 0xC0DE14A,
  IO_CTRL_CODE_SET_HOLE_REMOVAL = 0xC0DE14B,
};

typedef int (*kx_scanner_event_callback)(kx_scanner* handle, int code, void* data, unsigned* len,
                                         void* reserved);

// One connected device, as kx_scanner_enum fills it.
typedef struct scanner_info {
  uint16_t vid;
  uint16_t pid;
  char name[256];    // the key for kx_scanner_open
  char vendor[256];  // the maker's name, translated
  char model[256];   // the product id in lower-case hexadecimal
  char type[256];    // the model designation
} scanner_info;

#pragma pack(push, 1)
// Data of SCANNER_EVENT_DEVICE_ARRIVED and SCANNER_EVENT_DEVICE_LEFT.
typedef struct device_event_info {
  const char* name;
  const char* vendor;   // lower-case hexadecimal without leading zeros
  const char* product;  // the same form
  const char* type;
  int32_t reconnected;
} device_event_info;

// Data of SCANNER_EVENT_IMAGE_OK; the bytes are lent for the call only.
typedef struct scanner_image {
  uint32_t id;
  SANE_Parameters header;
  uint32_t flag;   // bits 0-3 image status word, bits 4-15 resolution
  uint32_t bytes;  // byte count of data
  void* data;
} scanner_image;

// Data of the "login" and "logout" parameters.
typedef struct login_info {
  char user[32];
  char pwd[32];
} login_info;

typedef struct about_info_item {
  char* name;
  char* value;
  char* url;  // null unless the value is a link
} about_info_item;

// The about block; every text and the icon lie in the caller's buffer behind it.
typedef struct about_info {
  char* title;
  char* version;
  char* notice;
  uint32_t icon_size;
  char* icon;
  about_info_item items[25];  // ends with an item of three null pointers
} about_info;
#pragma pack(pop)

KX_SCANNER_API int kx_scanner_initialize(kx_scanner_event_callback callback);
KX_SCANNER_API void kx_scanner_uninitialize(void);
KX_SCANNER_API uint64_t kx_scanner_get_version(void);
KX_SCANNER_API int kx_scanner_enum(scanner_info* info, int* count);
KX_SCANNER_API int kx_scanner_open(kx_scanner** handle, const char* name);
KX_SCANNER_API int kx_scanner_close(kx_scanner* handle, bool flag);
// name: an option name, or an option number below 0x10000 cast to the pointer type.
KX_SCANNER_API int kx_scanner_get_parameter(kx_scanner* handle, const char* name, void* data,
                                            int* len, int* id);
KX_SCANNER_API int kx_scanner_set_parameter(kx_scanner* handle, const char* name, void* data,
                                            int* len);
KX_SCANNER_API int kx_scanner_start(kx_scanner* handle);
KX_SCANNER_API int kx_scanner_stop(kx_scanner* handle);
KX_SCANNER_API int kx_scanner_get_img_info(kx_scanner* handle, SANE_Parameters* info);
KX_SCANNER_API int kx_scanner_read_img_data(kx_scanner* handle, void* buffer, int* len);
KX_SCANNER_API int kx_scanner_get_status(kx_scanner* handle);
KX_SCANNER_API int kx_scanner_reset(kx_scanner* handle);
KX_SCANNER_API int kx_scanner_control(kx_scanner* handle, unsigned code, void* data, unsigned* len);
KX_SCANNER_API void kx_scanner_set_sane_info(const char* name, const char* version);
KX_SCANNER_API const char* kx_scanner_err_name(int code);
KX_SCANNER_API const char* kx_scanner_err_description(int code);
KX_SCANNER_API bool kx_scanner_log_is_enable(int level);
KX_SCANNER_API void kx_scanner_log(const char* text);
// buffer: at least 24 bytes; either argument may be null.
KX_SCANNER_API void kx_get_current_time(char* buffer, struct tm* t);
// buffer: room for 40 wide characters; either argument may be null.
KX_SCANNER_API void kx_get_current_time_w(wchar_t* buffer, struct tm* t);

#ifdef __cplusplus
}  // extern "C"
static_assert(sizeof(scanner_info) == 1028, "scanner_info is 1028 bytes");
static_assert(sizeof(device_event_info) == 36, "device_event_info is 36 bytes");
static_assert(sizeof(scanner_image) == 44, "scanner_image is 44 bytes");
static_assert(sizeof(login_info) == 64, "login_info is 64 bytes");
static_assert(sizeof(about_info) == 636, "about_info is 636 bytes");
#else
_Static_assert(sizeof(scanner_info) == 1028, "scanner_info is 1028 bytes");
_Static_assert(sizeof(device_event_info) == 36, "device_event_info is 36 bytes");
_Static_assert(sizeof(scanner_image) == 44, "scanner_image is 44 bytes");
_Static_assert(sizeof(login_info) == 64, "login_info is 64 bytes");
_Static_assert(sizeof(about_info) == 636, "about_info is 636 bytes");
#endif
