// The Eskel/Fremo family and Galtu: 32-bit device registers over vendor
// control requests, texts and images on the bulk endpoints, 64-byte status
// packets on the interrupt endpoint. The device processes the images itself
// from the image-settings block sent at every start.
//
// Its members live in files by subject:
//   kx_scanner_fremo.cpp        construction, the configuration-word handlers, queries and settings
//   kx_scanner_fremo_start.cpp  start, stop, reset, the configuration sent, firmware features
//   kx_scanner_fremo_scan.cpp   the scan loop on the USB thread and the calibration loop
//   kx_scanner_fremo_files.cpp  device files, the operations on them, the firmware update
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "driver_statuses.h"
#include "engine/kx_scanner_object.h"
#include "models/fremo_wire.h"

namespace fremo {
// The driver's shared statuses, also reached through the family.
using ::status_calibration_done;
using ::status_calibration_message;
using ::status_firmware_refused;
// The largest device file the host takes into memory.
inline constexpr int max_device_file = 64 * 1024 * 1024;
// The longest type-5 text a packet may announce.
inline constexpr uint32_t max_message = 64 * 1024;
// The longest serial number or motor version text.
inline constexpr int max_short_text = 30;
inline constexpr uint32_t piece_bytes = 0x80000;
}  // namespace fremo

class kx_scanner_fremo : public kx_scanner {
 public:
  kx_scanner_fremo(const std::string& name, int model, usb_io* io);
  ~kx_scanner_fremo() override;

  void on_device_reconnected() override;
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
  int reset() override;
  int discard_prev_scan_data() override;
  int get_roller_life() override;
  std::string get_firmware_version() override;
  std::string get_serial_num() override;
  std::string get_ip() override;
  std::string get_vendor_serial_num() override;
  int set_vendor_serial_num(std::string& sn) override;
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
  int get_scan_mode(bool& on) override;
  int set_device_word2(int value) override;
  int get_device_word2(int& value) override;
  int set_devs_distortion_check_val(float value) override;
  int get_devs_distortion_check_val(float& value) override;
  int set_auto_flat(int value) override;
  int get_motor_version(std::string& version) override;
  int set_initial_boot_time(std::string& time) override;
  int get_initial_boot_time(std::string& time) override;

  static int on_status_packet(const KxEIntInfo& info);
  // The configuration word as the next start sends it (before writedown's
  // per-scan edits).
  uint32_t device_configuration() const { return config_word_; }

 protected:
  // Register requests. A read that moves anything but 4 bytes fails with
  // SCANNER_ERR_TIMEOUT: a stale value is never taken for an answer.
  int write_register(uint16_t address, uint32_t value);
  int read_register(uint16_t address, uint32_t& value);
  // Both store a failure as the last status.
  int write_register_stored(uint16_t address, uint32_t value);
  int read_register_stored(uint16_t address, uint32_t& value);

  std::string control_fetch(uint16_t address, int n);
  int get_device_status();
  int get_image_count();
  bool is_dev_image_process_done();
  int pop_first_image();
  int writedown_device_configuration(bool apply);
  int writedown_image_configuration();
  void refresh_firmware_features();

  int read_usb_loop();
  void calibration_loop();
  int read_one_image_from_usb();

  int read_control_device_files(const std::string& path, std::string& out);
  int write_control_device_files(const std::string& path, const std::string& content);

 private:
  using clock = std::chrono::steady_clock;

  void set_config(fremo::config::field f, uint32_t value);
  // Reads one status packet under the io lock; *bytes gets the count moved.
  int read_packet(KxEIntInfo& packet, int* bytes);
  // Reads the status (value dropped), then every waiting image; answers
  // the number read.
  // Reads the images waiting on the device; the count read, and the first
  // read failure (0 when none) in `failure`.
  int read_waiting_images(int& failure);
  // Polls register 36 until done; false when the bound ran out.
  bool wait_image_processed();
  void wait_double_feed_image();
  void send_error_event(const std::string& text, int status);
  void send_message_event(const std::string& text, int status);
  int firmware_poll();
  int reset_total_scanned();

  uint32_t config_word_ = 0;
  std::vector<int> status_list;
};
