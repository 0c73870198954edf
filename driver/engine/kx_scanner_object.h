// The driver's device object: one per open device, the base of the three
// model-family classes. It holds the option state, the USB thread that runs
// the family's reading loop and the image-process thread that turns raw
// images into final pages, the two image queues and the io-control
// dispatcher; the families fill in the device protocol through the virtual
// operations. (The exported interface of the driver is ../kx_scanner.h.)
//
// Its members live in files by subject:
//   kx_scanner_object.cpp         construction, close with the threads joined, events
//   kx_scanner_threads.cpp        the USB and image-process threads, scan start and end
//   kx_scanner_intake.cpp         raw images in from USB, final images out to the caller
//   kx_scanner_process_run.cpp    the image-process stages run on one raw image
//   kx_scanner_image_param.cpp    the image-process parameters built from the options
//   kx_scanner_options.cpp        the option document, reads and writes of options
//   kx_scanner_language.cpp       option texts after a language change
//   kx_scanner_settings_file.cpp  the per-model override of the option description
//   kx_scanner_config.cpp         the driver configuration file
//   kx_scanner_device.cpp         the USB device held and replaced
//   kx_scanner_io_control.cpp     the io-control dispatcher
//   option_handlers.cpp           the handler map and the image options' handlers
//   option_handlers_device.cpp    buttons and read-only device information
//   option_handlers_paper.cpp     colour mode, paper, resolution, custom area
//
// Locks, always taken in this order: the device manager's list lock, then
// the option lock (option_lock()), then io_lock_. A family's stop sets user_cancel_ before it
// takes io_lock_, because the reading loop may hold io_lock_ while it waits
// for memory.
#pragma once

#include "../kx_scanner.h"
#include "engine/final_image_queue.h"
#include "engine/image_prc_param.h"
#include "engine/image_process_param.h"
#include "engine/image_processor.h"
#include "engine/option_lock.h"
#include "engine/option_texts.h"
#include "engine/raw_image.h"
#include "engine/raw_image_queue.h"
#include "platform/do_when_born_and_dead.h"
#include "platform/platform_event.h"
#include "platform/ref_holder.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class usb_io;

class kx_scanner {
 public:
  // A handler of one option: the value buffer and its 32-bit length;
  // answers a SCANNER_ERR_* status.
  using setting_handler = int (kx_scanner::*)(void* data, int* len);
  using scan_holder = do_when_born_and_dead<kx_scanner>;

  static constexpr size_t custom_gamma_size = 1312;
  static constexpr int default_roller_life = 150000;

  // kind: 0 for the Brelo and Cindra families, 5 for the Fremo family (how
  // often the raw-image event goes out). io may be null; the object takes
  // its own reference.
  kx_scanner(int kind, const std::string& name, usb_io* io, int model);

  // Virtual operations, in slot order.
  virtual void on_device_reconnected();
  virtual int on_closing(bool force);
  virtual int on_color_mode_changed(int& mode) = 0;
  virtual int on_paper_changed(int& paper) = 0;
  virtual int on_paper_check_changed(bool& on) = 0;
  virtual int on_resolution_changed(int& dpi) = 0;
  virtual int on_ultrasonic_check_changed(bool& on) = 0;
  virtual int on_staple_check_changed(bool& on) = 0;
  virtual int on_skew_check_changed(bool& on) = 0;
  virtual int on_skew_check_level_changed(int& level) = 0;
  virtual int get_feed_strength(int& level) = 0;
  virtual int on_feed_strength_changed(int level) = 0;
  virtual int on_photo_mode_changed(bool& on) = 0;
  virtual int on_auto_strength_changed(bool on) = 0;
  virtual int on_feed_strength_value_changed(double value) = 0;
  virtual int on_wait_scan_changed(bool& on) = 0;
  virtual int set_cis_raw_test(bool on) = 0;
  // desc: the option's description, null when the document has none.
  virtual int set_model_setting(const char* name, void* data, const nlohmann::json* desc);
  // The family's reading loop for one scan, on the USB thread.
  virtual void thread_handle_usb_read() = 0;
  virtual int start(unsigned code, void* data, unsigned* len);
  virtual int get_image_info(SANE_Parameters* params);
  virtual int read_image_data(void* buf, unsigned* len);
  virtual int stop();
  virtual int reset();
  virtual int device_io_control(unsigned code, void* data, unsigned* len);
  virtual int discard_prev_scan_data() = 0;
  virtual int get_roller_life();
  virtual ~kx_scanner();
  virtual std::string get_firmware_version();
  virtual std::string get_serial_num();
  virtual std::string get_ip();
  virtual std::string get_vendor_serial_num();
  virtual int set_vendor_serial_num(std::string& sn);
  virtual int set_serial_num(const std::string& sn) = 0;
  virtual int set_device_word1(int value) = 0;
  virtual int get_device_word1(int& value) = 0;
  virtual int start_one_paper_test(unsigned code, void* data, unsigned* len) = 0;
  virtual int set_final_image_format(int& format);
  virtual int enable_auto_color(unsigned code, void* data, unsigned* len);
  virtual int set_roller_num(unsigned code, void* data, unsigned* len) = 0;
  virtual int get_history_count(unsigned code, void* data, unsigned* len) = 0;
  virtual int get_scanner_paperon(int& on) = 0;
  virtual int get_scan_is_sleep(int& awake) = 0;
  virtual int get_sleep_time(int& seconds) = 0;
  virtual int set_sleep_time(int seconds) = 0;
  virtual int get_scanned_num(int& count) = 0;
  virtual int get_roller_num(int& count) = 0;
  virtual int wake_from_sleep() = 0;
  virtual int get_device_log(std::string& log) = 0;
  virtual int set_device_word3(int value) = 0;
  virtual int device_action1() = 0;
  virtual int update_firmware(const std::string& path) = 0;
  virtual int device_action2(unsigned code, void* data, unsigned* len) = 0;
  virtual int get_scan_mode(bool& on);
  virtual int set_device_word2(int value) = 0;
  virtual int get_device_word2(int& value) = 0;
  virtual int start_test_scan(bool on);
  virtual int get_distortion_result(float& distortion);
  virtual int set_devs_distortion_check_val(float value) = 0;
  virtual int get_devs_distortion_check_val(float& value) = 0;
  virtual int set_auto_flat(int value) = 0;
  virtual int update_firmware_package();
  virtual int get_motor_version(std::string& version);
  virtual int set_initial_boot_time(std::string& time);
  virtual int get_initial_boot_time(std::string& time);

  kx_scanner(const kx_scanner&) = delete;
  kx_scanner& operator=(const kx_scanner&) = delete;

  // Called by kx_scanner_close before the object is deleted: stops the scan,
  // releases the device and joins both threads (except the calling one when
  // an event callback closes the object from inside it).
  int close(bool force);

  // What the device manager sets and reads.
  void set_event_callback(kx_scanner_event_callback callback) { event_callback_ = callback; }
  void set_async(bool async) { async_ = async; }
  bool is_async() const { return async_; }
  void set_read_to_end(bool on) { read_to_end_ = on; }
  void set_reverse_bw(bool on) { is_reverse_bw_ = on; }
  void set_model_designation(const std::string& text) { model_designation_ = text; }
  const std::string& model_designation() const { return model_designation_; }
  const std::string& name() const { return name_; }
  int model() const { return model_; }
  int kind() const { return kind_; }
  bool is_online() const { return online_; }
  void set_online(bool online) { online_ = online; }
  int status() const { return status_; }
  // Both threads sleep in their wake events: no scan is running.
  bool is_idle() const { return usb_thread_waiting() && image_thread_waiting(); }
  // The USB thread sleeps in its wake event: no reading loop runs, though
  // the images of the last scan may still be in processing.
  bool is_reading_done() const { return usb_thread_waiting(); }
  void set_status(int status) { status_ = status; }
  std::recursive_mutex& io_lock() { return io_lock_; }
  // The device in use; the caller holds io_lock().
  usb_io* usb_device() const { return usb_.get(); }
  // Puts a reopened device in place of the old one (reference added, the
  // old reference dropped); the caller holds io_lock().
  void replace_usb_device(usb_io* io);

  // Option model: names, values, descriptions and handlers.
  void register_setting_handlers();
  // 0, or SCANNER_ERR_DATA_DAMAGED for a text that is no valid option
  // description (the options are then left empty).
  int init_settings(const std::string& text);
  void apply_default_settings();
  void erase_setting(const std::string& name);
  // name_or_number: a pointer value below 0x10000 is an option number.
  std::string setting_name(const char* name_or_number, int* number = nullptr);
  int set_setting(const char* name_or_number, void* data, int* len);
  int get_setting(const char* name_or_number, char* buf, int* len, int* number = nullptr);
  int restore_setting(const std::string& name);
  std::string get_setting_text(const std::string& name, const std::string& key);
  void to_string_id(const std::string& name, const std::string& key);
  void get_setting_range(const std::string& name, std::vector<std::string>& values,
                         std::string& default_value, bool& is_range);
  bool check_int_setting(const std::string& name, int& value);
  bool check_float_setting(const std::string& name, double& value);
  bool check_string_setting(const std::string& name, std::string& value);
  bool is_resolution_paper_compatible(int dpi, int paper_code);
  void prune_settings();
  void set_paper_area(int paper);
  float set_float_setting_range(const std::string& name, double& member, float min, float max,
                                float cur_min, float cur_max);
  std::string help_file_path();
  void on_language_changed();
  int load_settings_file(int model_number);

  // How the help document is opened; answers 0 when the viewer started.
  // Tests put their own in place (null restores xdg-open).
  using help_launcher = int (*)(const std::string& path);
  static void set_help_launcher(help_launcher launcher);

  // Process-wide hook that makes image buffers fail to allocate, for tests of
  // the file fallback (null restores the normal allocation).
  static void set_buffer_allocator(tiny_buffer::allocator alloc) {
    tiny_buffer::set_allocator(alloc);
  }

 protected:
  // Image intake, used by the families' reading loops.
  usb_image alloc_usb_image(uint32_t size);
  int save_usb_data(const usb_image& image);
  // `page`, when given, is the matrix holding `data`, handed over so that
  // the final-image queue can keep it instead of a copy.
  int save_final_image(const final_image_queue::header& head, const uint8_t* data,
                       int image_status, bool bw_member, cv::Mat page = cv::Mat());

  // The status after a stop command the device accepted, answered. Inside
  // a scan the reading loop settles how it ends from the device's stopped
  // state, and the stop leaves the status to it: a stop that landed after
  // the loop, or after its last poll, must not turn that end into another.
  // Outside a scan the status is stored.
  int record_stop_status(int status);

  // Scan control, used by every family's start.
  int wait_prev_scan_images(bool& busy);
  int wait_usb_thread_idle(int status);
  // Empties both queues before a scan.
  void clear_queues();
  // Wakes the USB thread to run one scan.
  void wake_usb_thread();
  // False once the object closes: the reading loop ends.
  bool usb_thread_running() const { return *run_; }
  // True while the thread sleeps in its wake event with no wake pending.
  bool usb_thread_waiting() const { return usb_waiting_ && !usb_wake_pending_; }
  bool image_thread_waiting() const { return image_waiting_ && !image_wake_pending_; }

  void build_image_process_param(image_process_param& param);
  // The processing run for one raw image, on the image-process thread.
  void process_raw_image(const usb_image& raw, uint32_t id);
  void run_stages(image_processor& prc, bool fremo);
  // Capture dpi of automatic crop; dpi of the resolution change (0: none).
  float crop_dpi() const;
  float resize_dpi() const;
  // The custom tone table the tone stage gets (empty: none).
  std::vector<uint8_t> tone_table() const;
  // Writes the pages after a stage when stage dumps are on.
  void dump_stage(const char* label);

  // Sends one event through the front end's callback; answers its result.
  int send_event(int code, void* data, unsigned* len);
  // False once the object closes: the family's reading loop ends.
  bool threads_running() const { return run_ && *run_; }

  // Identity.
  const std::string name_;
  std::string model_designation_;
  const int kind_;
  const int model_;

  // Device.
  ref_holder<usb_io> usb_;
  std::recursive_mutex io_lock_;
  std::atomic<bool> online_{false};
  std::atomic<int> status_{SCANNER_ERR_NOT_START};

  // Front end.
  std::atomic<kx_scanner_event_callback> event_callback_;
  std::atomic<bool> async_{false};
  std::atomic<bool> read_to_end_{false};

  // Scan.
  std::atomic<bool> user_cancel_{false};
  std::atomic<int> raw_img_cnt_{0};
  std::atomic<int> final_img_cnt_{0};
  std::atomic<int> img_prc_status_{0};
  int split_counter_ = 0;
  std::atomic<bool> testing_one_paper_{false};
  std::atomic<bool> distortion_test_{false};
  std::atomic<bool> cis_raw_test_{false};
  std::atomic<bool> auto_flat_requested_{false};
  std::mutex distortion_lock_;
  distortion_result distortion_;
  float distortion_val_ = 0;

  // Processing.
  std::recursive_mutex image_processor_lock_;  // guards the pointer and every use of it
  std::unique_ptr<image_processor> img_prc_;
  image_process_param img_param_{};
  uint8_t custom_gamma_[custom_gamma_size];
  std::string final_img_suffix_;
  raw_image_queue raw_images_;
  final_image_queue final_images_;

  // Configuration.
  std::string temp_folder_;  // ends with "/" when usable, else empty
  std::string dump_folder_;
  // Megabytes of queued raw and final pages before the USB thread waits. The
  // driver lives inside every front end: a front end slower than the device
  // should hold the device back a few pages ahead, not grow by gigabytes.
  uint64_t memory_size_ = 128;
  bool isx86_Advan_ = true;

  // Firmware features, set by the families.
  bool firmware_sup_wait_paper_ = false;
  bool firmware_sup_pick_strength_ = false;
  bool firmware_sup_log_export_ = false;
  bool firmware_sup_color_corr_ = false;
  bool firmware_sup_wake_up_ = false;
  bool firmware_sup_double_img = false;
  bool firmware_sup_dpi_300 = false;
  bool firmware_sup_dpi_600 = false;
  bool firmware_sup_auto_speed_ = false;
  bool firmware_sup_morr_ = false;
  bool firmware_sup_color_fill_ = false;
  bool firmware_sup_history_clear_ = false;

  // Option state. option_lock_, the one lock of every option document and
  // of the value-name tables, guards the document, the name lists and the
  // members below against each other's writers.
  option_mutex& option_lock_ = option_lock();
  nlohmann::json setting_jsn_;
  std::vector<std::string> setting_names_;  // in text order, "global" first
  std::vector<std::string> erased_settings_;
  std::map<std::string, setting_handler> setting_map_;

  image_prc_param image_prc_param_;
  int bkg_color_range_ = 10;
  int noise_size_ = 30;
  uint16_t twain_paper_ = 1;
  int blank_sensitivity_ = 50;
  int resolution_ = 200;
  double rid_hole_range_ = 10.0;
  int bright_ = 128;
  int contrast_ = 4;
  double gamma_ = 1.0;
  int threshold_ = 40;
  int anti_noise_level_ = 8;
  int margin_ = 5;
  int dog_ear_size_ = 50;
  int scan_count_ = -1;
  bool is_auto_color_ = false;
  int is_quality_ = -1;
  bool is_fill_color_ = false;
  bool is_multiout_ = false;
  int black_white_image_threshold_ = 128;
  int feed_strength_ = 1;
  int sleep_time_ = -1;
  std::atomic<bool> is_wait_scan_{false};
  bool is_rid_hole_l_ = false;
  bool is_rid_hole_r_ = false;
  bool is_rid_hole_t_ = false;
  bool is_rid_hole_b_ = false;
  double rid_hole_range_l_ = 0;
  double rid_hole_range_r_ = 0;
  double rid_hole_range_t_ = 0;
  double rid_hole_range_b_ = 0;
  int fold_type_ = 0;
  bool is_color_correction_ = false;
  int wait_scan_exit_ = 60;
  bool is_auto_strength_ = false;
  bool is_discard_blank_ = false;
  bool is_size_check_ = false;
  bool is_custom_gamma_ = false;
  bool is_custom_area_ = false;
  double custom_area_[4] = {0, 0, 0, 0};  // tl-x, tl-y, br-x, br-y in mm
  int paper_size_mm_[2] = {210, 297};
  int double_feed_mode_ = 0;
  bool is_photo_mode_ = false;
  std::atomic<bool> is_reverse_bw_{true};
  bool has_max_size_paper_ = false;
  std::string multiout_type_text_;

  // Option handlers, one per option name (register_setting_handlers).
  int setting_restore(void* data, int* len);
  int setting_help(void* data, int* len);
  int setting_mode(void* data, int* len);
  int setting_is_multiout(void* data, int* len);
  int setting_multiout_type(void* data, int* len);
  int setting_filter(void* data, int* len);
  int setting_is_rid_multiout_red(void* data, int* len);
  int setting_is_rid_answer_sheet_red(void* data, int* len);
  template <unsigned Shift>
  int setting_prc_bit(void* data, int* len);
  template <int kx_scanner::*Member, const char* Name>
  int setting_int_member(void* data, int* len);
  template <bool kx_scanner::*Member>
  int setting_bool_member(void* data, int* len);
  template <double kx_scanner::*Member, const char* Name>
  int setting_ratio_member(void* data, int* len);
  template <int Corner, const char* Name>
  int setting_custom_area(void* data, int* len);
  int setting_brightness(void* data, int* len);
  int setting_contrast(void* data, int* len);
  int setting_gamma(void* data, int* len);
  int setting_search_hole_range(void* data, int* len);
  int setting_paper(void* data, int* len);
  int setting_is_size_check(void* data, int* len);
  int setting_page(void* data, int* len);
  int setting_resolution(void* data, int* len);
  int setting_sharpen(void* data, int* len);
  int setting_bkg_fill_mode(void* data, int* len);
  int setting_permeate_level(void* data, int* len);
  int setting_is_rid_morr(void* data, int* len);
  int setting_is_rid_grid(void* data, int* len);
  int setting_is_ultrosonic(void* data, int* len);
  int setting_is_staple(void* data, int* len);
  int setting_is_check_askew(void* data, int* len);
  int setting_askew_range(void* data, int* len);
  int setting_double_feed(void* data, int* len);
  int setting_scan_mode(void* data, int* len);
  int setting_scan_count(void* data, int* len);
  int setting_direction(void* data, int* len);
  int setting_reverse_bw(void* data, int* len);
  int setting_image_quality(void* data, int* len);
  int setting_is_photo_mode(void* data, int* len);
  int setting_binary_threshold(void* data, int* len);
  int setting_feed_strength(void* data, int* len);
  int setting_time_to_sleep(void* data, int* len);
  int setting_is_auto_strength(void* data, int* len);
  int setting_feed_strength_value(void* data, int* len);
  int setting_is_wait_scan(void* data, int* len);
  int setting_fold_type(void* data, int* len);
  int setting_color_correction(void* data, int* len);
  int setting_wait_scan_exit(void* data, int* len);
  int setting_language(void* data, int* len);
  int setting_dev_vid(void* data, int* len);
  int setting_dev_pid(void* data, int* len);
  int setting_dev_name(void* data, int* len);
  int setting_dev_model(void* data, int* len);
  int setting_dev_sn(void* data, int* len);
  int setting_fmw_ver(void* data, int* len);
  int setting_ip_addr(void* data, int* len);
  int setting_roll_cnt(void* data, int* len);
  int setting_total_cnt(void* data, int* len);
  int setting_devs_log(void* data, int* len);
  int setting_motor_ver(void* data, int* len);
  int setting_initial_boot_time(void* data, int* len);

  // Helpers of the handlers.
  // Records the value a handler took as the option's "cur".
  int record_setting(const std::string& name, int status, void* data, int* len);
  // Reads a string value: at most *len bytes (the option's size when len is
  // null or not positive).
  std::string read_text_value(const std::string& name, const void* data, const int* len);
  // Writes a text back into a string value's buffer, which holds the larger
  // of *len and the option's size; cut to fit.
  void write_text_value(const std::string& name, void* data, const int* len, const std::string& text);
  // The common shape of a string option with a value table: range check,
  // code lookup; NOT_EXACT with the adjusted text written back.
  int set_string_code(const std::string& name, void* data, int* len, value_table table, int not_found,
                      int& code, std::string* text_out = nullptr);
  int set_int_checked(const std::string& name, int& member, void* data);
  int set_float_checked(const std::string& name, double& member, void* data);
  // The device-information handlers that fill a string.
  int copy_device_text(void* data, int* len, const std::string& text);
  bool has_usb_device();
  // Makes "paper" offer or drop the max-size papers as the resolution allows.
  void follow_paper_list(int dpi);

 private:
  void read_configuration();
  void take_usb_device(usb_io* io);
  void close_usb_device();
  void release_usb_device();
  void signal_threads();
  void join_threads();
  void send_closed_event();

  // Thread bodies; they keep their own reference to the run flag so that a
  // callback that deletes the object from inside them ends them cleanly.
  static void usb_thread_main(kx_scanner* self, std::shared_ptr<std::atomic<bool>> run);
  static void image_thread_main(kx_scanner* self, std::shared_ptr<std::atomic<bool>> run);
  void thread_handle_usb(const std::shared_ptr<std::atomic<bool>>& run);
  void thread_handle_image_process(const std::shared_ptr<std::atomic<bool>>& run);

  void notify_scan_started();
  void notify_scan_finished();
  // A hold on the running scan (empty when none runs); the scan ends when
  // its last hold goes.
  std::shared_ptr<void> hold_scan();
  void release_scan_hold(scan_holder* holder);
  // Ends the memory wait of the intake early.
  void wake_memory_wait();

  std::shared_ptr<std::atomic<bool>> run_;
  bool closed_ = false;
  platform_event usb_wake_;
  platform_event image_wake_;
  // Idle from the start: a request right after the open must not find the
  // threads busy only because they were not scheduled yet.
  std::atomic<bool> usb_waiting_{true};
  std::atomic<bool> usb_wake_pending_{false};
  std::atomic<bool> image_waiting_{true};
  std::atomic<bool> image_wake_pending_{false};
  std::thread usb_thread_;
  std::thread image_thread_;

  std::mutex holder_lock_;
  std::condition_variable holder_gone_;
  scan_holder* scan_holder_ = nullptr;

  // From the start of a scan to the moment its end notification takes the
  // final status; a stop's status is not stored meanwhile.
  std::mutex scan_status_lock_;
  bool scan_open_ = false;

  std::mutex memory_wait_lock_;
  std::condition_variable memory_wait_;
};
