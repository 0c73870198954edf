// A scanner object of no real family for the device manager's tests: the
// protocol operations answer "not supported", the device texts and counters
// come from the test, and io-control calls are recorded.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "edition.h"
#include "engine/kx_scanner_object.h"

// Answers come from one static struct shared by all objects, so a test can fill it before the
// driver creates any. Recordings belong to the single object and are guarded by its lock. The
// overrides that answer "not supported" leave their reference arguments untouched, so callers must
// look at the status first.
class test_scanner : public kx_scanner {
 public:
  // A null name becomes an empty string before it reaches the base class.
  test_scanner(const char* name, usb_io* io)
      : kx_scanner(0, name ? name : "", io, kx::edition::model_code::galtu) {}

  // What the about block and the device log read.
  struct device_texts {
    std::string firmware = "FW-1.0";
    std::string serial = "SN0001";
    std::string ip;
    std::string vendor_serial;
    // Empty means the device cannot tell: get_initial_boot_time then returns "not supported".
    std::string boot_time;
    int roller = 12;
    // Returned as the call's status separately from the count, so a test can make the read fail
    // while a count is still written.
    int roller_status = 0;
    int scanned = 345;
    int scanned_status = 0;
    std::string device_log_file;  // the temporary file get_device_log hands out
  };
  // Values stay changed until something sets them back, also across tests. No lock covers them, so
  // set them before other threads use the object.
  static device_texts& texts() {
    static device_texts t;
    return t;
  }

  // Returns a copy in call order, repeats included, so the caller can inspect it while further
  // calls are recorded.
  std::vector<unsigned> io_codes() {
    std::lock_guard<std::mutex> lock(record_lock_);
    return io_codes_;
  }
  int reconnected_calls() {
    std::lock_guard<std::mutex> lock(record_lock_);
    return reconnected_;
  }

  // The count rises only after the base class has finished, so a test that sees 1 knows the base
  // handling is done.
  void on_device_reconnected() override {
    kx_scanner::on_device_reconnected();
    std::lock_guard<std::mutex> lock(record_lock_);
    ++reconnected_;
  }
  int on_closing(bool) override { return 0; }
  // The code is recorded before the base class handles it, so rejected codes appear too. The lock
  // is released first: std::mutex is not recursive, and a nested call to this method from the base
  // would otherwise deadlock.
  int device_io_control(unsigned code, void* data, unsigned* len) override {
    {
      std::lock_guard<std::mutex> lock(record_lock_);
      io_codes_.push_back(code);
    }
    return kx_scanner::device_io_control(code, data, len);
  }
  std::string get_firmware_version() override { return texts().firmware; }
  std::string get_serial_num() override { return texts().serial; }
  std::string get_ip() override { return texts().ip; }
  std::string get_vendor_serial_num() override { return texts().vendor_serial; }
  int get_initial_boot_time(std::string& time) override {
    time = texts().boot_time;
    return time.empty() ? SCANNER_ERR_DEVICE_NOT_SUPPORT : 0;
  }
  // The count is written even when the status reports a failure; with the defaults a caller gets
  // 12 and status 0.
  int get_roller_num(int& count) override {
    count = texts().roller;
    return texts().roller_status;
  }
  int get_scanned_num(int& count) override {
    count = texts().scanned;
    return texts().scanned_status;
  }
  // Hands out the file's path, not its contents; an empty path turns into "not supported".
  int get_device_log(std::string& log) override {
    log = texts().device_log_file;
    return log.empty() ? SCANNER_ERR_DEVICE_NOT_SUPPORT : 0;
  }

  int on_color_mode_changed(int&) override { return unsupported(); }
  int on_paper_changed(int&) override { return unsupported(); }
  int on_paper_check_changed(bool&) override { return unsupported(); }
  int on_resolution_changed(int&) override { return unsupported(); }
  int on_ultrasonic_check_changed(bool&) override { return unsupported(); }
  int on_staple_check_changed(bool&) override { return unsupported(); }
  int on_skew_check_changed(bool&) override { return unsupported(); }
  int on_skew_check_level_changed(int&) override { return unsupported(); }
  int get_feed_strength(int&) override { return unsupported(); }
  int on_feed_strength_changed(int) override { return unsupported(); }
  int on_photo_mode_changed(bool&) override { return unsupported(); }
  int on_auto_strength_changed(bool) override { return unsupported(); }
  int on_feed_strength_value_changed(double) override { return unsupported(); }
  int on_wait_scan_changed(bool&) override { return unsupported(); }
  int set_cis_raw_test(bool) override { return unsupported(); }
  // Returns at once, so no USB data is read through this object.
  void thread_handle_usb_read() override {}
  int discard_prev_scan_data() override { return 0; }
  int set_serial_num(const std::string&) override { return unsupported(); }
  int set_device_word1(int) override { return unsupported(); }
  int get_device_word1(int&) override { return unsupported(); }
  int start_one_paper_test(unsigned, void*, unsigned*) override { return unsupported(); }
  // Reports success but stores nothing: get_roller_num keeps returning the value in texts().
  int set_roller_num(unsigned, void*, unsigned*) override { return 0; }
  int get_history_count(unsigned, void*, unsigned*) override { return unsupported(); }
  int get_scanner_paperon(int&) override { return unsupported(); }
  int get_scan_is_sleep(int&) override { return unsupported(); }
  int get_sleep_time(int&) override { return unsupported(); }
  int set_sleep_time(int) override { return unsupported(); }
  int wake_from_sleep() override { return unsupported(); }
  int set_device_word3(int) override { return unsupported(); }
  int device_action1() override { return unsupported(); }
  int update_firmware(const std::string&) override { return unsupported(); }
  int device_action2(unsigned, void*, unsigned*) override { return unsupported(); }
  int set_device_word2(int) override { return unsupported(); }
  int get_device_word2(int&) override { return unsupported(); }
  int set_devs_distortion_check_val(float) override { return unsupported(); }
  int get_devs_distortion_check_val(float&) override { return unsupported(); }
  int set_auto_flat(int) override { return unsupported(); }

  // Has the form the creator override takes; test_family.cpp registers it. The same new object is
  // returned and stored through out, which must not be null, so it must be deleted only once.
  static kx_scanner* create(const char* name, usb_io* io, kx_scanner** out) {
    *out = new test_scanner(name, io);
    return *out;
  }

 private:
  static int unsupported() { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }

  // Guards both fields below; hold it only for the access itself, never while calling the base
  // class.
  std::mutex record_lock_;
  std::vector<unsigned> io_codes_;
  int reconnected_ = 0;
};
