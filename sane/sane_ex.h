/* Extensions of the "rysane" SANE backend beyond the SANE standard: the
 * event callback, two more actions, the option forms that take a fixed id or
 * a name, io control and the version export. Plain SANE frontends never need
 * them; the TWAIN data source and the settings interface do. */
#ifndef RYSANE_SANE_EX_H
#define RYSANE_SANE_EX_H

#include <sane/sane.h>
#include <stdbool.h>
#include <stdint.h>

#include "kx_scanner.h" /* event codes, image status words, io codes, scanner_image */

#ifdef __cplusplus
extern "C" {
#endif

#define RYSANE_API __attribute__((visibility("default")))

/* control_option actions beyond SANE_ACTION_SET_AUTO. */
#define SANE_ACTION_GET_DEFAULT_VALUE ((SANE_Action)100)
#define SANE_ACTION_GET_FIX_ID ((SANE_Action)101)

/* The version code the backend reports: 1.0.23249. */
#define RYSANE_VERSION_CODE SANE_VERSION_CODE(1, 0, 23249)

/* Events reach the frontend with the SANE handle of the device (0 for events
 * without one); the codes are SCANNER_EVENT_*. The answer goes back to the
 * driver. */
typedef int (*sane_event_callback)(SANE_Handle handle, int event_code, void* data, unsigned* len,
                                   void* user);

/* How an option's values are reported to a getter: flags 1 default, 2 current,
 * 4 range minimum, 8 range maximum, 16 range step; kind 0 a single value, 1 a
 * list member, 2 a part of a range. Answering false stops the reporting. */
typedef bool (*sane_value_report)(const void* value, unsigned flags, unsigned kind, void* param);

enum sane_report_flag {
  SANE_REPORT_DEFAULT = 1,
  SANE_REPORT_CURRENT = 2,
  SANE_REPORT_MIN = 4,
  SANE_REPORT_MAX = 8,
  SANE_REPORT_STEP = 16,
};

enum sane_report_kind {
  SANE_REPORT_SINGLE = 0,
  SANE_REPORT_LIST_MEMBER = 1,
  SANE_REPORT_RANGE_PART = 2,
};

/* Fixed option ids: options and device information addressed without their
 * names. Options take 0x8801 to 0x8867, device information the rest. */
enum sane_fixed_id {
  SANE_OPT_ID_IS_MULTIOUT = 0x8801,
  SANE_OPT_ID_MULTIOUT_TYPE,
  SANE_OPT_ID_MODE,
  SANE_OPT_ID_FILTER,
  SANE_OPT_ID_IS_RID_MULTIOUT_RED,
  SANE_OPT_ID_IS_RID_ANSWER_SHEET_RED,
  SANE_OPT_ID_IS_ERASE_BKG,
  SANE_OPT_ID_BKG_COLOR_RANGE,
  SANE_OPT_ID_SHARPEN,
  SANE_OPT_ID_IS_RID_MORR,
  SANE_OPT_ID_IS_RID_GRID,
  SANE_OPT_ID_IS_ERR_EXTENSION,
  SANE_OPT_ID_IS_NOISE_OPTIMIZE,
  SANE_OPT_ID_NOISE_SIZE,
  SANE_OPT_ID_PAPER,
  SANE_OPT_ID_IS_CUSTOM_AREA,
  SANE_OPT_ID_TL_X,
  SANE_OPT_ID_BR_X,
  SANE_OPT_ID_TL_Y,
  SANE_OPT_ID_BR_Y,
  SANE_OPT_ID_IS_SIZE_CHECK,
  SANE_OPT_ID_PAGE,
  SANE_OPT_ID_BLANK_SENSITIVITY,
  SANE_OPT_ID_RESOLUTION,
  SANE_OPT_ID_IMAGE_QUALITY,
  SANE_OPT_ID_IS_EXCHANGE,
  SANE_OPT_ID_IS_SPLIT,
  SANE_OPT_ID_IS_ANTI_SKEW,
  SANE_OPT_ID_IS_CUSTOM_GAMMA,
  SANE_OPT_ID_BRIGHTNESS,
  SANE_OPT_ID_CONTRAST,
  SANE_OPT_ID_GAMMA,
  SANE_OPT_ID_IS_ERASE_BLACK_FRAME,
  SANE_OPT_ID_IS_DARK_SAMPLE,
  SANE_OPT_ID_THRESHOLD,
  SANE_OPT_ID_ANTI_NOISE_LEVEL,
  SANE_OPT_ID_MARGIN,
  SANE_OPT_ID_BKG_FILL_MODE,
  SANE_OPT_ID_IS_ANTI_PERMEATE,
  SANE_OPT_ID_PERMEATE_LEVEL,
  SANE_OPT_ID_IS_RID_HOLE,
  SANE_OPT_ID_SEARCH_HOLE_RANGE,
  SANE_OPT_ID_IS_FILL_COLOR,
  SANE_OPT_ID_IS_ULTROSONIC,
  SANE_OPT_ID_IS_STAPLE,
  SANE_OPT_ID_SCAN_MODE,
  SANE_OPT_ID_SCAN_COUNT,
  SANE_OPT_ID_DIRECTION,
  SANE_OPT_ID_IS_ROTATE_BKG_180,
  SANE_OPT_ID_IS_CHECK_DOG_EAR,
  SANE_OPT_ID_DOG_EAR_SIZE,
  SANE_OPT_ID_IS_CHECK_ASKEW,
  SANE_OPT_ID_ASKEW_RANGE,
  SANE_OPT_ID_BINARY_THRESHOLD,
  SANE_OPT_ID_IS_PHOTO_MODE,
  SANE_OPT_ID_DOUBLE_FEED,
  SANE_OPT_ID_IS_WAIT_SCAN,
  SANE_OPT_ID_FEED_STRENGTH,
  SANE_OPT_ID_TIME_TO_SLEEP,
  SANE_OPT_ID_IS_AUTO_STRENGTH,
  SANE_OPT_ID_FEED_STRENGTH_VALUE,
  SANE_OPT_ID_REVERSE_BW,
  SANE_OPT_ID_IS_RID_HOLE_L,
  SANE_OPT_ID_SEARCH_HOLE_RANGE_L,
  SANE_OPT_ID_IS_RID_HOLE_R,
  SANE_OPT_ID_SEARCH_HOLE_RANGE_R,
  SANE_OPT_ID_IS_RID_HOLE_T,
  SANE_OPT_ID_SEARCH_HOLE_RANGE_T,
  SANE_OPT_ID_IS_RID_HOLE_B,
  SANE_OPT_ID_SEARCH_HOLE_RANGE_B,
  SANE_OPT_ID_FOLD_TYPE,
  SANE_OPT_ID_COLOR_CORRECTION, /* 0x8848 */

  SANE_OPT_ID_HISTORY_COUNT = 0x8849,
  SANE_OPT_ID_DRIVER_VERSION,
  SANE_OPT_ID_VENDOR,
  SANE_OPT_ID_COPYRIGHT,
  SANE_OPT_ID_CO_URL,
  SANE_OPT_ID_CO_TEL,
  SANE_OPT_ID_CO_ADDR,
  SANE_OPT_ID_CO_GPS,
  SANE_OPT_ID_HELP,
  SANE_OPT_ID_VID,
  SANE_OPT_ID_PID,
  SANE_OPT_ID_DEV_NAME,
  SANE_OPT_ID_DEV_FAMILY,
  SANE_OPT_ID_DEVICE_SERIAL_NO,
  SANE_OPT_ID_FIRMWARE_VERSION,
  SANE_OPT_ID_DEVICE_IP_ADDR,
  SANE_OPT_ID_DEVICE_MAC_ADDR,
  SANE_OPT_ID_CUSTOM_GAMMA,
  SANE_OPT_ID_ROLLER_LIFE,
  SANE_OPT_ID_LANGUAGE, /* 0x885C, an option */
  SANE_OPT_ID_MOTOR_VER,
  SANE_OPT_ID_TRANSFORM_IMAGE_FORMAT,
  SANE_OPT_ID_FREE_BUFFER, /* 0x885F */
  SANE_OPT_ID_INITIAL_BOOT_TIME = 0x8866,
  SANE_OPT_ID_DISCARDBLANK = 0x8867,

  SANE_OPT_ID_LOGIN = 0x9900,
  SANE_OPT_ID_LOGOUT,
  SANE_OPT_ID_ROLLER_COUNT,
  SANE_OPT_ID_DRIVER_LOG,
  SANE_OPT_ID_DEVICE_LOG,
};

/* io code of the activity notice: an option became active or inactive
 * because of the values it depends on. */
#define SANE_IO_CODE_OPTION_ACTIVITY 0x10000001u

/* One option the changed option depends on, with its current value in a
 * separate block: a text for strings, one byte for bools, an int32 for ints,
 * a double otherwise. */
typedef struct option_activity_value {
  char name[64];
  void* value;
} option_activity_value;

/* The notice itself; count entries follow the header. */
typedef struct option_activity_notice {
  char name[64];
  int32_t active;
  int32_t count;
  option_activity_value values[];
} option_activity_notice;

/* The standard entry points under the backend's prefix. */
RYSANE_API SANE_Status sane_rysane_init(SANE_Int* version_code, SANE_Auth_Callback authorize);
RYSANE_API void sane_rysane_exit(void);
RYSANE_API SANE_Status sane_rysane_get_devices(const SANE_Device*** device_list,
                                               SANE_Bool local_only);
RYSANE_API SANE_Status sane_rysane_open(SANE_String_Const devicename, SANE_Handle* handle);
RYSANE_API void sane_rysane_close(SANE_Handle handle);
RYSANE_API const SANE_Option_Descriptor* sane_rysane_get_option_descriptor(SANE_Handle handle,
                                                                           SANE_Int option);
RYSANE_API SANE_Status sane_rysane_control_option(SANE_Handle handle, SANE_Int option,
                                                  SANE_Action action, void* value,
                                                  SANE_Int* info);
RYSANE_API SANE_Status sane_rysane_get_parameters(SANE_Handle handle, SANE_Parameters* params);
RYSANE_API SANE_Status sane_rysane_start(SANE_Handle handle);
RYSANE_API SANE_Status sane_rysane_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length,
                                        SANE_Int* length);
RYSANE_API void sane_rysane_cancel(SANE_Handle handle);
RYSANE_API SANE_Status sane_rysane_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking);
RYSANE_API SANE_Status sane_rysane_get_select_fd(SANE_Handle handle, SANE_Int* fd);
RYSANE_API SANE_String_Const sane_rysane_strstatus(SANE_Status status);

/* Extensions. The option of the _ex forms is an option number or fixed id
 * below 0x10000, from 0x10000 on a pointer to the option's name. */
RYSANE_API SANE_Status sane_rysane_init_ex(SANE_Int* version_code, sane_event_callback callback,
                                           void* user);
RYSANE_API const SANE_Option_Descriptor* sane_rysane_get_option_descriptor_ex(SANE_Handle handle,
                                                                              uintptr_t option);
RYSANE_API SANE_Status sane_rysane_control_option_ex(SANE_Handle handle, uintptr_t option,
                                                     SANE_Action action, void* value,
                                                     SANE_Int* info);
RYSANE_API SANE_Status sane_rysane_read_ext_info(SANE_Handle handle, SANE_Int* fd);
RYSANE_API SANE_String_Const sane_rysane_err_desc(SANE_Status status);
RYSANE_API SANE_Status sane_rysane_io_control(SANE_Handle handle, unsigned code, void* data,
                                              unsigned* len);
RYSANE_API SANE_Status sane_ex_get_driver_version(int* major, int* minor, int* build,
                                                  int* revision);

#ifdef __cplusplus
}
static_assert(sizeof(option_activity_value) == 72, "activity entries are 72 bytes");
static_assert(sizeof(option_activity_notice) == 72, "the activity header is 72 bytes");
#endif

#endif
