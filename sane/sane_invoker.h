// The driver object and the scanned page that the SANE library hands to the
// TWAIN data source, with the events the driver object reports.
//
// The data source includes this header and never re-declares what it holds.
// Both libraries are built by this project with one compiler and one standard
// library: std::string crosses the boundary (string option values), and the
// interfaces are reached through the vtables that this one declaration gives
// both sides, never by slot number. The declaration order below is the slot
// order.
//
// Where the two libraries' descriptions differ, the form that loses nothing
// is taken: 64-bit image sizes and read lengths, the path of get_log as an
// input, and the 24-byte final_image_format record as the value of the final
// format derived option (never a 32-bit code read as 24 bytes).
#pragma once

#include <sane/sane.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/image_format_records.h"  // final_image_format, image_format_conversion
#include "kx_scanner.h"                   // statuses, SCANNER_EVENT_WORKING (8), SCANNER_EVENT_SCAN_FINISHED (12)

// Events a driver object reports through its scanner_event_handler besides
// SCANNER_EVENT_WORKING (the scan started; driver's event thread) and
// SCANNER_EVENT_SCAN_FINISHED (it ended, last_error() holds its status).
enum scanner_ui_event {
  SCANNER_EVENT_UI_CANCEL_SCAN = 0x1000,     // cancel pressed in a progress display
  SCANNER_EVENT_UI_CLOSE_INDICATOR = 0x1001, // the progress display closed
  SCANNER_EVENT_UI_SCAN = 0x1002,            // Scan pressed in the settings window
  SCANNER_EVENT_UI_CLOSE_SETTING = 0x1003,   // the settings window closed
};

// Called on the thread that produced the event; param comes back unchanged.
// The result goes back to whoever raised the event.
typedef int (*scanner_event_handler)(int event, void* param);

// Reports one value of an option. flags: 1 default, 2 current, 4 minimum,
// 8 maximum, 16 step (combined); kind: 0 single value, 1 list member, 2 range
// part. The value points at a one-byte bool, an int32, a float (fixed-point
// options) or a std::string (string options). False stops the report.
typedef bool (*sane_value_report)(const void* value, unsigned flags, unsigned kind, void* param);

// Called once per id of the driver object's id map; false stops.
typedef bool (*sane_option_enum)(unsigned id, void* param);

// A window of the host, opaque across libraries; null when there is none.
typedef void* host_window_handle;

// Transfer mechanisms of set_transfer_mechanism.
enum scanner_transfer_mechanism {
  TRANSFER_NATIVE = 0,
  TRANSFER_FILE = 1,
  TRANSFER_MEMORY = 2,
};

// Reference counting shared by both interfaces. The count starts at 1; the
// release that reaches 0 deletes the object.
class IRef {
 public:
  virtual int32_t add_ref() = 0;
  virtual int32_t release() = 0;

 protected:
  virtual ~IRef() = default;
};

// One scanned page. Its stored image is a BMP file image (headers, palette,
// rows) or, for a memory transfer with Group 4 compression, a CCITT Group 4
// TIFF file image (one strip, 1 bit per pixel).
class IScanImg : public virtual IRef {
 public:
  virtual int width() = 0;           // pixels per line
  virtual int line_bytes() = 0;      // bytes per stored line
  virtual int height() = 0;          // lines
  virtual int bits_per_pixel() = 0;
  virtual int channels() = 0;        // 3 or 1
  virtual int dpi() = 0;
  virtual int format() = 0;          // SANE frame format
  virtual uint64_t bytes() = 0;      // stored size; 0 without storage
  virtual int header_size() = 0;
  // The stored byte at offset; *length in: bytes wanted, out: bytes readable
  // from there at once. Null without storage or when no view can be had.
  virtual const unsigned char* data(uint64_t offset, int* length) = 0;
  // 0, 256 (null length), 266 (no storage) or 268 (no view; *length = bytes copied).
  virtual int read(char* buffer, uint64_t* length, uint64_t offset) = 0;
  virtual const char* file() = 0;    // backing file (UTF-8), "" in memory
  virtual void keep_file(bool keep) = 0;
  virtual void parameters(SANE_Parameters* out) = 0;
  virtual int status() = 0;          // 0 OK, 1 blank, 2 double feed, 3 jammed
  virtual uint64_t pixel_offset() = 0;
};

// The driver object of one opened device. An id argument is a fixed option
// id (0x8801 and above), an option number, or a derived option's pseudo id.
class ISaneInvoker : public virtual IRef {
 public:
  virtual int start() = 0;
  virtual int stop() = 0;
  virtual int pop_value() = 0;
  virtual void set_event_callback(scanner_event_handler handler, void* param) = 0;
  virtual bool has_image(int timeout_ms) = 0;
  virtual int wait_image(int timeout_ms) = 0;  // -1 (any negative): until a page comes or the scan ends
  virtual IScanImg* take_image(int transfer_mechanism) = 0;
  virtual bool get_image_info(SANE_Parameters* params, uint64_t* bytes, int* dpi) = 0;
  virtual bool discard_image() = 0;
  virtual bool is_online() = 0;
  virtual bool is_paper_on() = 0;
  virtual int last_error() = 0;
  virtual int image_transferred(IScanImg* image) = 0;

  virtual bool get_option_info(int id, int* value_type, int* constraint, int* size) = 0;
  // The driver (0x9903) or device (0x9904) log is written into the file at path.
  virtual bool get_log(unsigned id, const char* path) = 0;
  virtual bool get_value(int id, sane_value_report report, void* param) = 0;
  virtual int set_value(int id, void* value) = 0;
  virtual int convert_image_format(image_format_conversion* record) = 0;
  virtual int free_formatted_image(image_format_conversion* record, int value) = 0;
  virtual int enum_options(sane_option_enum fn, void* param) = 0;

  // Option numbers of the fixed ids, -1 when the device lacks the option.
  virtual int get_option_color_correction() = 0;
  virtual int get_option_none() = 0;
  virtual int get_option_is_multiout() = 0;
  virtual int get_option_multiout_type() = 0;
  virtual int get_option_mode() = 0;
  virtual int get_option_filter() = 0;
  virtual int get_option_is_rid_multiout_red() = 0;
  virtual int get_option_is_rid_answer_sheet_red() = 0;
  virtual int get_option_is_erase_bkg() = 0;
  virtual int get_option_bkg_color_range() = 0;
  virtual int get_option_sharpen() = 0;
  virtual int get_option_is_rid_morr() = 0;
  virtual int get_option_is_rid_grid() = 0;
  virtual int get_option_is_err_extension() = 0;
  virtual int get_option_is_noise_optimize() = 0;
  virtual int get_option_noise_size() = 0;
  virtual int get_option_paper() = 0;
  virtual int get_option_is_custom_area() = 0;
  virtual int get_option_tl_x() = 0;
  virtual int get_option_br_x() = 0;
  virtual int get_option_tl_y() = 0;
  virtual int get_option_br_y() = 0;
  virtual int get_option_is_size_check() = 0;
  virtual int get_option_page() = 0;
  virtual int get_option_blank_sensitivity() = 0;
  virtual int get_option_resolution() = 0;
  virtual int get_option_image_quality() = 0;
  virtual int get_option_is_exchange() = 0;
  virtual int get_option_is_split() = 0;
  virtual int get_option_is_anti_skew() = 0;
  virtual int get_option_is_custom_gamma() = 0;
  virtual int get_option_brightness() = 0;
  virtual int get_option_contrast() = 0;
  virtual int get_option_gamma() = 0;
  virtual int get_option_is_erase_black_frame() = 0;
  virtual int get_option_is_dark_sample() = 0;
  virtual int get_option_threshold() = 0;
  virtual int get_option_anti_noise_level() = 0;
  virtual int get_option_margin() = 0;
  virtual int get_option_bkg_fill_mode() = 0;
  virtual int get_option_is_anti_permeate() = 0;
  virtual int get_option_permeate_level() = 0;
  virtual int get_option_is_rid_hole() = 0;
  virtual int get_option_search_hole_range() = 0;
  virtual int get_option_is_fill_color() = 0;
  virtual int get_option_is_ultrosonic() = 0;
  virtual int get_option_is_staple() = 0;
  virtual int get_option_scan_mode() = 0;
  virtual int get_option_scan_count() = 0;
  virtual int get_option_direction() = 0;
  virtual int get_option_is_rotate_bkg_180() = 0;
  virtual int get_option_is_check_dog_ear() = 0;
  virtual int get_option_dog_ear_size() = 0;
  virtual int get_option_is_check_askew() = 0;
  virtual int get_option_askew_range() = 0;
  virtual int get_option_binary_threshold() = 0;
  virtual int get_option_is_photo_mode() = 0;
  virtual int get_option_double_feed() = 0;
  virtual int get_option_is_wait_scan() = 0;
  virtual int get_option_feed_strength() = 0;
  virtual int get_option_time_to_sleep() = 0;
  virtual int get_option_is_auto_strength() = 0;
  virtual int get_option_feed_strength_value() = 0;
  virtual int get_option_reverse_bw() = 0;
  virtual int get_option_is_rid_hole_l() = 0;
  virtual int get_option_search_hole_range_l() = 0;
  virtual int get_option_is_rid_hole_r() = 0;
  virtual int get_option_search_hole_range_r() = 0;
  virtual int get_option_is_rid_hole_t() = 0;
  virtual int get_option_search_hole_range_t() = 0;
  virtual int get_option_is_rid_hole_b() = 0;
  virtual int get_option_search_hole_range_b() = 0;
  virtual int get_option_fold_type() = 0;
  virtual int get_option_discardblank() = 0;

  // Pseudo ids of the derived options, -1 when not registered.
  virtual int get_option_ex_multiout_type() = 0;
  virtual int get_option_ex_auto_color() = 0;
  virtual int get_option_ex_pixel_type() = 0;
  virtual int get_option_ex_sharpen() = 0;
  virtual int get_option_ex_paper() = 0;
  virtual int get_option_ex_paper_lateral() = 0;
  virtual int get_option_ex_auto_paper_size() = 0;
  virtual int get_option_ex_max_size_crop() = 0;
  virtual int get_option_ex_direction() = 0;
  virtual int get_option_ex_duplex() = 0;
  virtual int get_option_ex_fill_background() = 0;
  virtual int get_option_ex_discard_blank_page() = 0;
  virtual int get_option_ex_discard_blank_receipt() = 0;
  virtual int get_option_ex_page_fold() = 0;
  virtual int get_option_ex_color_filter() = 0;
  virtual int get_option_ex_color_enhance() = 0;
  virtual int get_option_ex_final_compression() = 0;
  // Its value is a whole final_image_format record (24 bytes).
  virtual int get_option_ex_final_format() = 0;
  virtual int get_option_ex_serial_number() = 0;
  // The data source knows the next three as its capabilities 0x8111, 0x8114
  // and 0x8105 (twain8111, twain8114, twain8105).
  virtual int get_option_ex_wait_scan() = 0;
  virtual int get_option_ex_rid_hole() = 0;
  virtual int get_option_ex_8105() = 0;
  virtual int get_option_ex_sleep_time() = 0;
  virtual int get_option_ex_firmware_version() = 0;
  virtual int get_option_ex_device_ip() = 0;

  virtual bool false_query() = 0;
  virtual bool ui_show_setting(host_window_handle parent, bool with_scan, bool indicator) = 0;
  virtual bool ui_show_progress(host_window_handle parent, bool indicator) = 0;
  virtual void ui_hide() = 0;
  virtual bool ui_supported() = 0;
  virtual void set_transfer_mechanism(int mechanism) = 0;
  virtual void set_compression(int compression, uint64_t detail) = 0;
  virtual int get_custom_data(char* buffer, size_t* length) = 0;
  virtual int set_custom_data(const char* text) = 0;
};

// The plain exports the data source binds by name (dlsym).
extern "C" {
// reserved: 0. 0 when the SANE layer started, 276 when it did not.
typedef int (*sane_binding_initialize)(int reserved);
typedef int (*sane_binding_open_scanner)(int device_id, ISaneInvoker** out, bool show_error);
typedef bool (*sane_binding_is_scanner_online)(int device_id);
typedef int (*sane_binding_uninitialize)(int reserved);
// text: a wide text, written to the log as UTF-16LE.
typedef void (*sane_binding_log_info)(const wchar_t* text, int level);
}

// The library the data source loads; its RUNPATH folder holds the driver.
#define SANE_BINDING_LIBRARY "libsane-rysane.so.1"
// Status of initialize when the SANE layer did not start.
#define SANE_BINDING_NOT_STARTED 276
