// The driver object: one opened device, handed to the TWAIN data source as
// ISaneInvoker by open_scanner.
//
// Its operations live in files by subject, in this folder but for the last:
//   scanner_lifecycle.cpp        construction, open, close, destruction, read_io_text
//   scanner_scan.cpp             start, stop and the scan thread
//   scanner_images.cpp           the image queue seen from the data source
//   scanner_driver_events.cpp    the driver's events 8, 10 and 12
//   scanner_progress.cpp         progress callback, event handler, message boxes
//   scanner_option_access.cpp    get and set by id, logs, conversions, getters
//   scanner_option_map.cpp       the id map and the option numbers, built at open
//   scanner_option_values.cpp    value reads and writes shared by the two groups
//   scanner_local_schemes.cpp    defaults into and schemes out of the own store
//   scanner_derived_options.cpp  the derived TWAIN options on driver options
//   scanner_derived_io_options.cpp  the derived options on the driver's io codes
//   ../ui_bridge/scanner_ui_bridge.cpp  the settings interface library and its windows
//
// Threads: the data source calls from its own threads; driver events arrive
// on the driver's event thread with the route lock held; the scan start runs
// on scan_thread_; the settings interface reports on its GUI thread. Flags
// read across threads are atomics; the progress callback, the event handler
// and the fallback windows each have a lock of their own, held only to copy
// or swap them, never while calling out.
#pragma once

#include <sane/sane.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fallback_dialogs.h"
#include "platform/ref_holder.h"
#include "refer.h"
#include "safe_img_queue.h"
#include "safe_queue.h"
#include "sane_invoker.h"
#include "twain_ui_api.h"

namespace gb {
class scanner_cfg;
class sane_config_schm;
}  // namespace gb

class scanner : public ISaneInvoker, public refer {
 public:
  // A derived option's handler: reads with a report function (values go to
  // report(..., param)), writes the TWAIN-side value without one.
  using derived_handler = int (scanner::*)(int option_number, void* value, sane_value_report report,
                                           void* param);
  struct derived_option {
    int pseudo_id;
    int base_option;  // -1 when it rests on no driver option
    derived_handler handler;
    int value_size;  // 1 switch, 4 code or float, 24 format record, 0 text
  };

  // Opens the device at once; last_error() holds the result of the open.
  explicit scanner(int device_id);

  // --- the object and its device (scanner_lifecycle.cpp) ---
  int open();
  int close();
  int last_error() override { return last_error_.load(); }
  SANE_Handle handle() const { return handle_.load(); }
  const std::string& device_name() const { return device_name_; }
  const std::string& image_dir() const { return image_dir_; }
  const std::string& config_dir() const { return config_dir_; }
  // Reads a text through an io-control code; the SANE status of the read.
  static int read_io_text(SANE_Handle handle, unsigned code, std::string& out);

  // --- scanning (scanner_scan.cpp) ---
  int start() override;
  int stop() override;
  int pop_value() override;

  // --- the image queue (scanner_images.cpp) ---
  bool has_image(int timeout_ms) override;
  int wait_image(int timeout_ms) override;
  IScanImg* take_image(int transfer_mechanism) override;
  bool get_image_info(SANE_Parameters* params, uint64_t* bytes, int* dpi) override;
  bool discard_image() override;
  bool is_online() override;
  bool is_paper_on() override;
  int image_transferred(IScanImg* image) override;
  void set_transfer_mechanism(int mechanism) override;
  void set_compression(int compression, uint64_t detail) override;
  // Called by wait_image for each 2 ms pass: handles one message of the
  // calling thread's loop, or sleeps 2 ms when the host has none.
  using pump_one_message = void (*)();
  static void set_message_pump(pump_one_message pump);

  // --- driver events (scanner_driver_events.cpp), driver's event thread,
  // route lock held ---
  int on_driver_event(int event, void* data, unsigned* length);

  // --- events to the data source and progress (scanner_progress.cpp) ---
  void set_event_callback(scanner_event_handler handler, void* param) override;

  // --- option access. An id is a fixed id (0x8801 and above, and 4140 for the
  // language), an option number or a derived option's pseudo id. ---
  bool get_option_info(int id, int* value_type, int* constraint, int* size) override;
  bool get_log(unsigned id, const char* path) override;
  bool get_value(int id, sane_value_report report, void* param) override;
  int set_value(int id, void* value) override;
  int convert_image_format(image_format_conversion* record) override;
  int free_formatted_image(image_format_conversion* record, int value) override;
  int enum_options(sane_option_enum fn, void* param) override;
  // Below 0x8801 the id itself; otherwise the id map's number, -1 when absent.
  int option_number(int id) const;
  // Fills the id map, the option numbers and the derived options; run by
  // open; records the defaults into local_schemes_ when it exists. 0.
  int build_option_map();
  // Restores the defaults, then applies a scheme of the local store (or none).
  // Values that do not fit their option are skipped; so is a custom tone
  // table of another length than 1312 bytes, with a line in the TWAIN log.
  void apply_local_scheme(gb::sane_config_schm* scheme);

  int get_option_color_correction() override;
  int get_option_none() override;
  int get_option_is_multiout() override;
  int get_option_multiout_type() override;
  int get_option_mode() override;
  int get_option_filter() override;
  int get_option_is_rid_multiout_red() override;
  int get_option_is_rid_answer_sheet_red() override;
  int get_option_is_erase_bkg() override;
  int get_option_bkg_color_range() override;
  int get_option_sharpen() override;
  int get_option_is_rid_morr() override;
  int get_option_is_rid_grid() override;
  int get_option_is_err_extension() override;
  int get_option_is_noise_optimize() override;
  int get_option_noise_size() override;
  int get_option_paper() override;
  int get_option_is_custom_area() override;
  int get_option_tl_x() override;
  int get_option_br_x() override;
  int get_option_tl_y() override;
  int get_option_br_y() override;
  int get_option_is_size_check() override;
  int get_option_page() override;
  int get_option_blank_sensitivity() override;
  int get_option_resolution() override;
  int get_option_image_quality() override;
  int get_option_is_exchange() override;
  int get_option_is_split() override;
  int get_option_is_anti_skew() override;
  int get_option_is_custom_gamma() override;
  int get_option_brightness() override;
  int get_option_contrast() override;
  int get_option_gamma() override;
  int get_option_is_erase_black_frame() override;
  int get_option_is_dark_sample() override;
  int get_option_threshold() override;
  int get_option_anti_noise_level() override;
  int get_option_margin() override;
  int get_option_bkg_fill_mode() override;
  int get_option_is_anti_permeate() override;
  int get_option_permeate_level() override;
  int get_option_is_rid_hole() override;
  int get_option_search_hole_range() override;
  int get_option_is_fill_color() override;
  int get_option_is_ultrosonic() override;
  int get_option_is_staple() override;
  int get_option_scan_mode() override;
  int get_option_scan_count() override;
  int get_option_direction() override;
  int get_option_is_rotate_bkg_180() override;
  int get_option_is_check_dog_ear() override;
  int get_option_dog_ear_size() override;
  int get_option_is_check_askew() override;
  int get_option_askew_range() override;
  int get_option_binary_threshold() override;
  int get_option_is_photo_mode() override;
  int get_option_double_feed() override;
  int get_option_is_wait_scan() override;
  int get_option_feed_strength() override;
  int get_option_time_to_sleep() override;
  int get_option_is_auto_strength() override;
  int get_option_feed_strength_value() override;
  int get_option_reverse_bw() override;
  int get_option_is_rid_hole_l() override;
  int get_option_search_hole_range_l() override;
  int get_option_is_rid_hole_r() override;
  int get_option_search_hole_range_r() override;
  int get_option_is_rid_hole_t() override;
  int get_option_search_hole_range_t() override;
  int get_option_is_rid_hole_b() override;
  int get_option_search_hole_range_b() override;
  int get_option_fold_type() override;
  int get_option_discardblank() override;

  // --- derived TWAIN options: pseudo ids from 768, -1 when not registered. ---
  int get_option_ex_multiout_type() override;
  int get_option_ex_auto_color() override;
  int get_option_ex_pixel_type() override;
  int get_option_ex_sharpen() override;
  int get_option_ex_paper() override;
  int get_option_ex_paper_lateral() override;
  int get_option_ex_auto_paper_size() override;
  int get_option_ex_max_size_crop() override;
  int get_option_ex_direction() override;
  int get_option_ex_duplex() override;
  int get_option_ex_fill_background() override;
  int get_option_ex_discard_blank_page() override;
  int get_option_ex_discard_blank_receipt() override;
  int get_option_ex_page_fold() override;
  int get_option_ex_color_filter() override;
  int get_option_ex_color_enhance() override;
  int get_option_ex_final_compression() override;
  int get_option_ex_final_format() override;
  int get_option_ex_serial_number() override;
  int get_option_ex_wait_scan() override;
  int get_option_ex_rid_hole() override;
  int get_option_ex_8105() override;
  int get_option_ex_sleep_time() override;
  int get_option_ex_firmware_version() override;
  int get_option_ex_device_ip() override;
  // Registers a derived option on a driver option (-1: none) for a getter
  // slot (22 to 120); value_size: bytes of its TWAIN-side value. Returns its
  // pseudo id.
  int register_derived_option(int slot, int base_option, derived_handler handler, int value_size);
  // The derived option of a pseudo id, or null.
  const derived_option* find_derived_option(int pseudo_id) const;

  // --- the settings interface bridge (scanner_ui_bridge.cpp): the settings
  // interface library where its export is bound, else the fallback windows
  // and the object's own scheme store. ---
  bool false_query() override { return false; }
  // False when no settings window can be shown (no library export and no
  // scheme store of the object's own for the fallback window).
  bool ui_show_setting(host_window_handle parent, bool with_scan, bool indicator) override;
  bool ui_show_progress(host_window_handle parent, bool indicator) override;
  void ui_hide() override;
  // True when a settings window can be shown: the library's, or a fallback
  // window (a headless one without a display).
  bool ui_supported() override;
  int get_custom_data(char* buffer, size_t* length) override;
  int set_custom_data(const char* text) override;
  // A UI event (0x1000 to 0x1003) or the driver's 8 and 12: the object's
  // own handling, then the data source's handler. Its answer, 0 without one.
  int on_ui_event(int event);
  // The name picked among several matching devices; empty when none.
  std::string choose_device(const std::vector<std::string>& names);
  // The host's window that owns message boxes: a visible top-level window
  // of this process, as the registered fallback windows find it; null
  // without them.
  static host_window_handle find_host_window();

 protected:
  ~scanner() override;

 private:
  // Getter slots 22 to 120 index option_numbers_ from 0.
  static constexpr int first_getter_slot = 22;
  static constexpr int getter_count = 99;
  static constexpr int first_derived_id = 768;

  int& option_entry(int slot) { return option_numbers_[slot - first_getter_slot]; }
  int option_entry(int slot) const { return option_numbers_[slot - first_getter_slot]; }

  // scanner_lifecycle.cpp
  void make_folders();
  void read_memory_limit();
  void warn_roller();

  // scanner_scan.cpp
  void scan_start();
  void show_start_failure(int status);
  // The driver's scan of this object is over (its end reported, or its start failed).
  void driver_scan_ended();
  // Waits (bounded) until the driver's scan that start() set off last is over.
  void wait_driver_scan_end();

  // scanner_driver_events.cpp
  void on_working(void* data, unsigned* length);
  void on_image(const void* data);
  void on_finished(void* data, unsigned* length);

  // scanner_progress.cpp: each copies under its lock and calls unlocked.
  bool notify_progress(int event, void* data, int value);
  void set_progress_notify(progress_event_callback notify);
  int raise_event(int event);
  // The object's message: show_messagebox_ui when bound, else a log line
  // and stderr (never a window from a SANE host).
  void show_message(host_window_handle owner, int code, const std::string& text_utf8,
                    const char* caption_default_language, int flags);

  // scanner_ui_bridge.cpp
  void fill_api_table();
  void make_local_schemes();
  void load_local_schemes(const std::string& base_name);
  std::unique_ptr<fallback_progress_window> detach_indicator();
  std::unique_ptr<fallback_setting_window> detach_setting();
  // Returns once no other thread is inside on_ui_event: a window's report
  // may have taken its window away already, and still uses the object.
  void wait_ui_events();

  // scanner_option_access.cpp
  // The option number of an id for get_value and set_value (4140 is the
  // language); -1 when none.
  int resolve_id(int id) const;
  bool is_device_info_id(int id) const;
  bool get_option_value(int id, int number, sane_value_report report, void* param);
  int set_option_value(int id, int number, const SANE_Option_Descriptor* d, void* value);

  // scanner_option_values.cpp: the device's options through the SANE manager.
  const SANE_Option_Descriptor* descriptor_of(int number);
  // False when the option cannot be read.
  bool current_text(int number, std::string& text);
  bool current_word(int number, SANE_Word& word);
  // The default value's block (malloc'ed) or null; *size its bytes.
  void* default_block(int number, int* size);
  std::string default_text(int number);
  SANE_Word default_word(int number);
  // Sets a text option; SANE status, SANE_STATUS_INVAL for a text that does
  // not fit the option.
  int set_text(int number, const std::string& text);
  int set_word(int number, SANE_Word word);
  // kx_scanner_control on the device; a configuration change refreshes the
  // layer's values. The driver's status.
  int device_control(unsigned code, void* data, unsigned* length);

  // scanner_derived_options.cpp: handlers of the derived options on driver
  // options (read with a report function, write without).
  int handle_ex_multiout_type(int number, void* value, sane_value_report report, void* param);
  int handle_ex_auto_color(int number, void* value, sane_value_report report, void* param);
  int handle_ex_pixel_type(int number, void* value, sane_value_report report, void* param);
  int handle_ex_sharpen(int number, void* value, sane_value_report report, void* param);
  int handle_ex_paper(int number, void* value, sane_value_report report, void* param);
  int handle_ex_paper_lateral(int number, void* value, sane_value_report report, void* param);
  int handle_ex_auto_paper_size(int number, void* value, sane_value_report report, void* param);
  int handle_ex_max_size_crop(int number, void* value, sane_value_report report, void* param);
  int handle_ex_direction(int number, void* value, sane_value_report report, void* param);
  int handle_ex_duplex(int number, void* value, sane_value_report report, void* param);
  int handle_ex_fill_background(int number, void* value, sane_value_report report, void* param);
  int handle_ex_discard_blank_page(int number, void* value, sane_value_report report, void* param);
  int handle_ex_discard_blank_receipt(int number, void* value, sane_value_report report, void* param);
  int handle_ex_page_fold(int number, void* value, sane_value_report report, void* param);
  int handle_ex_color_filter(int number, void* value, sane_value_report report, void* param);
  int handle_ex_color_enhance(int number, void* value, sane_value_report report, void* param);
  int handle_ex_rid_hole_switch(int number, void* value, sane_value_report report, void* param);
  int handle_ex_rid_hole_range(int number, void* value, sane_value_report report, void* param);
  // A switch that is on while the option holds one text (default language);
  // off sets off_text, or the option's default when off_text is null.
  int text_switch(int number, void* value, sane_value_report report, void* param, const char* on_text,
                  const char* off_text);
  // Slots 110 and 111: drop-out (enhance false) or enhance.
  int colour_filter(int number, void* value, sane_value_report report, void* param, bool enhance);

  // scanner_derived_io_options.cpp: handlers of the derived options on io codes.
  int handle_ex_final_compression(int number, void* value, sane_value_report report, void* param);
  int handle_ex_final_format(int number, void* value, sane_value_report report, void* param);
  int handle_ex_serial_number(int number, void* value, sane_value_report report, void* param);
  int handle_ex_wait_scan(int number, void* value, sane_value_report report, void* param);
  int handle_ex_rid_hole(int number, void* value, sane_value_report report, void* param);
  int handle_ex_8105(int number, void* value, sane_value_report report, void* param);
  int handle_ex_sleep_time(int number, void* value, sane_value_report report, void* param);
  int handle_ex_firmware_version(int number, void* value, sane_value_report report, void* param);
  int handle_ex_device_ip(int number, void* value, sane_value_report report, void* param);
  int io_text(unsigned code, void* value, sane_value_report report, void* param);
  int io_switch(unsigned read_code, unsigned write_code, void* value, sane_value_report report, void* param);

  // Fields of the object.
  std::atomic<SANE_Handle> handle_{nullptr};
  int device_id_;
  std::atomic<int> last_error_{0};
  int derived_counter_ = first_derived_id;
  int start_status_ = SCANNER_ERR_NOT_START;
  int resolution_ = 200;
  int transferred_count_ = 0;
  std::atomic<bool> indicator_on_{false};
  int received_count_ = 0;  // driver's event thread only
  std::string device_name_;
  std::string image_dir_;   // ends with '/', private to this process
  std::string config_dir_;  // ends with '/'
  std::atomic<bool> scanning_{false};
  std::atomic<bool> stop_requested_{false};
  std::atomic<int> transfer_mechanism_{TRANSFER_NATIVE};
  safe_img_queue images_;
  safe_queue<int> values_;
  std::mutex format_lock_;  // final_format_: set by start and set_compression, read per page
  final_image_format final_format_{};
  unsigned char options_changed_ = 0;  // lent to the fallback settings window
  std::mutex dialog_lock_;  // the two fallback windows
  std::unique_ptr<fallback_progress_window> indicator_dialog_;
  std::unique_ptr<fallback_setting_window> setting_dialog_;
  std::condition_variable ui_event_returned_;    // with dialog_lock_
  std::vector<std::thread::id> ui_event_callers_;  // threads inside on_ui_event
  ref_holder<gb::scanner_cfg> local_schemes_;
  sane_api_table api_table_{};
  std::map<int, int> id_map_;
  std::vector<derived_option> derived_options_;
  std::mutex progress_lock_;  // progress_notify_
  progress_event_callback progress_notify_;
  // event_handler_, event_param_ and the threads inside a call of the handler
  std::mutex handler_lock_;
  std::condition_variable handler_returned_;
  std::vector<std::thread::id> handler_callers_;
  scanner_event_handler event_handler_ = nullptr;
  void* event_param_ = nullptr;
  std::atomic<host_window_handle> host_window_{nullptr};
  std::thread scan_thread_;
  // From start() until the driver reports the scan's end: a stopped scan may
  // still queue pages of sheets fed before the stop until then.
  std::mutex driver_scan_lock_;
  std::condition_variable driver_scan_ended_;
  bool driver_scan_running_ = false;
  std::array<int, getter_count> option_numbers_;
};

// The route from driver events to driver objects.
// Adds or replaces the object of a SANE handle.
void route_add(SANE_Handle handle, scanner* object);
// Removes the first entry of the object; returns once no handler of it runs.
void route_remove(scanner* object);
// The layer's event callback while the binding is initialised.
int route_scanner_event(SANE_Handle handle, int event, void* data, unsigned* length, void* user);
