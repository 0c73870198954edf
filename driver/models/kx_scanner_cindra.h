// The Cindra family (Cindra, Hovra, Dulvar and Ilvek codes): every request is
// a command block on the bulk endpoints; the device's configuration lives in
// one 32-bit word, its features follow the date in its firmware version.
//
// Its members live in files by subject:
//   kx_scanner_cindra.cpp           construction and the configuration word
//   kx_scanner_cindra_device.cpp    block exchanges, the device's queries and settings
//   kx_scanner_cindra_scan.cpp      start, stop, calibration and the status poll
//   kx_scanner_cindra_loop.cpp      the reading loop on the USB thread and the image transfer
//   kx_scanner_cindra_firmware.cpp  the firmware's date, its features and the update
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/kx_scanner_object.h"
#include "imgproc/paper_size_table.h"
#include "models/usbcb.h"

// The configuration word sent with command 9.
namespace params_3288 {
struct field {
  unsigned shift;
  unsigned width;
};
inline constexpr field pageSize{0, 5};
inline constexpr field isColor{5, 1};
inline constexpr field dpi{6, 2};
inline constexpr field doubleFeeded{8, 1};
inline constexpr field enableStable{9, 1};
inline constexpr field enableLed{10, 1};
inline constexpr field enableSizeDetect{11, 1};
inline constexpr field photo{12, 1};
inline constexpr field morr{13, 1};
inline constexpr field reversed1{14, 3};
inline constexpr field isCorrect{17, 1};
inline constexpr field dstHeight{18, 8};
inline constexpr field reversed2{26, 6};
inline constexpr uint32_t initial = 0x20400;

inline uint32_t get(uint32_t word, field f) { return (word >> f.shift) & ((1u << f.width) - 1); }
inline void set(uint32_t& word, field f, uint32_t v) {
  const uint32_t mask = ((1u << f.width) - 1) << f.shift;
  word = (word & ~mask) | ((v << f.shift) & mask);
}
}  // namespace params_3288

class kx_scanner_cindra : public kx_scanner {
 public:
  // model: the Cindra code or the Dulvar code.
  kx_scanner_cindra(const std::string& name, int model, usb_io* io);
  ~kx_scanner_cindra() override;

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
  int update_firmware_package() override;

  // The device state of a status poll as a driver status; the block keeps
  // the answer (its length field is the size of the waiting image or text).
  int get_scanner_status(usbcb& block);
  int writedown_device_configuration(bool apply);
  void refresh_firmware_dpi();
  void check_device_at_open();
  void log_dsp_config(const uint32_t& word);

  // The word as it stands (the device got the one of the last writedown).
  uint32_t dsp_config() const { return dsp_config_; }
  // Maps a command-1 device state to a driver status.
  static int status_of_state(uint32_t state);
  // The capture class of a resolution under the firmware's dpi features.
  static int dpi_class(int dpi, bool sup_300, bool sup_600);

 private:
  // Block exchanges; the caller holds io_lock_. A failure is stored as
  // the last status and answered.
  int write_block(const usbcb& block);
  int read_block(usbcb& block);
  // {command, data, length} out and its answer in; answer.u32_Data on success.
  int query(uint32_t command, uint32_t data, uint32_t length, usbcb& answer);
  int command(uint32_t command, uint32_t data, uint32_t length);
  // Reads `size` bytes of text (cut at the first zero and at the buffer end);
  // a size beyond any real device text is DATA_DAMAGED.
  int read_text(uint32_t size, std::string& text);
  // The firmware's date: characters 4-9 of its version text.
  std::string firmware_date();
  std::string update_file_path() const;
  int get_img_data(const usb_image& image);
  // The size of the largest image the device can send; a larger one is damaged.
  uint32_t largest_image_bytes() const;
  int take_first_status();
  bool sleeping_answer_refused();

  uint32_t dsp_config_ = params_3288::initial;
  std::vector<int> status_list_;
  kx::imgproc::paper_size_table paper_table_;
  bool refresh_ = false;
};
