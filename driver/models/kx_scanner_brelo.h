// The model class of the Tovan and Brelo scanners: every request is one
// usbcb block on bulk OUT, answers, texts and images come back on bulk IN.
// The device's capture settings live in one 32-bit word (params_dsp).
//
// Its members live in files by subject:
//   kx_scanner_brelo.cpp         construction, the params_dsp word, unsupported operations
//   kx_scanner_brelo_device.cpp  request blocks and the device-information operations
//   kx_scanner_brelo_scan.cpp    start, stop, the status poll and the image reads
#pragma once

#include <cstdint>
#include <string>

#include "engine/kx_scanner_object.h"
#include "models/usbcb.h"

class kx_scanner_brelo : public kx_scanner {
 public:
  kx_scanner_brelo(const std::string& name, usb_io* io);
  ~kx_scanner_brelo() override;

  int on_closing(bool force) override;
  int on_color_mode_changed(int& mode) override;
  int on_paper_changed(int& paper) override;
  int on_paper_check_changed(bool& on) override;
  int on_resolution_changed(int& dpi) override;
  int on_ultrasonic_check_changed(bool& on) override;
  int on_staple_check_changed(bool& on) override;
  int on_skew_check_changed(bool& on) override;
  int on_skew_check_level_changed(int& level) override;
  int get_feed_strength(int& level) override;
  int on_feed_strength_changed(int level) override;
  int on_photo_mode_changed(bool& on) override;
  int on_auto_strength_changed(bool on) override;
  int on_feed_strength_value_changed(double value) override;
  int on_wait_scan_changed(bool& on) override;
  int set_cis_raw_test(bool on) override;
  void thread_handle_usb_read() override;
  int start(unsigned code, void* data, unsigned* len) override;
  int stop() override;
  int discard_prev_scan_data() override;
  int get_roller_life() override;
  std::string get_firmware_version() override;
  std::string get_serial_num() override;
  std::string get_ip() override;
  int set_serial_num(const std::string& sn) override;
  int set_device_word1(int value) override;
  int get_device_word1(int& value) override;
  int start_one_paper_test(unsigned code, void* data, unsigned* len) override;
  int set_roller_num(unsigned code, void* data, unsigned* len) override;
  int get_history_count(unsigned code, void* data, unsigned* len) override;
  int get_scanner_paperon(int& on) override;
  int get_scan_is_sleep(int& awake) override;
  int get_sleep_time(int& seconds) override;
  int set_sleep_time(int seconds) override;
  int get_scanned_num(int& count) override;
  int get_roller_num(int& count) override;
  int wake_from_sleep() override;
  int get_device_log(std::string& log) override;
  int set_device_word3(int value) override;
  int device_action1() override;
  int update_firmware(const std::string& path) override;
  int device_action2(unsigned code, void* data, unsigned* len) override;
  int set_device_word2(int value) override;
  int get_device_word2(int& value) override;
  int set_devs_distortion_check_val(float value) override;
  int get_devs_distortion_check_val(float& value) override;
  int set_auto_flat(int value) override;

  // The configuration word as it stands (tests and logs).
  uint32_t dsp_config() const { return dsp_config_; }

 private:
  // params_dsp fields.
  struct dsp_field {
    unsigned shift;
    unsigned width;
  };
  static constexpr dsp_field dsp_paper{0, 5};
  static constexpr dsp_field dsp_color{5, 1};
  static constexpr dsp_field dsp_dpi{6, 2};
  static constexpr dsp_field dsp_double_feed{8, 1};
  static constexpr dsp_field dsp_staple{9, 1};
  static constexpr dsp_field dsp_skew{10, 1};
  static constexpr dsp_field dsp_skew_level{11, 3};
  static constexpr dsp_field dsp_not_raw_test{14, 1};
  static constexpr dsp_field dsp_unused_one{15, 5};
  static constexpr dsp_field dsp_pc_correct{20, 1};
  static constexpr dsp_field dsp_size_check{21, 1};
  static constexpr dsp_field dsp_unused_two{22, 10};
  static unsigned dsp_get(uint32_t word, dsp_field f);
  static void dsp_set(uint32_t& word, dsp_field f, unsigned value);

  int writedown_device_configuration(bool send, const uint32_t* word = nullptr);
  void log_dsp_config(const uint32_t* word = nullptr);

  // One request block, under the io lock held by the caller. `store`: a
  // failure also becomes the object's status.
  int write_block(uint32_t command, uint32_t data, uint32_t length, bool store);
  int read_block(usbcb& answer, bool store);
  // Request and answer; out = u32_Data on success.
  int query(uint32_t command, uint32_t& out, bool store);
  // A text of `length` bytes after request `command`; the bytes read so far.
  std::string read_text(uint32_t command, uint32_t data, uint32_t length);
  // One bulk read of up to `length` bytes into `buf`; the count read.
  int read_bytes(void* buf, int length, int& got);

  int get_scanner_status(usbcb& answer);
  int pop_first_image();
  int get_img_data(uint32_t size, int image_status);
  // A device message text of `length` bytes; sends it as a device message.
  int read_device_message(uint32_t length);

  uint32_t dsp_config_ = 0;
};
