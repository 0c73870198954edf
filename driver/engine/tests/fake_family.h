// A model family without a device for the option tests: it records every
// call the handlers make and answers what the test asks for.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/kx_scanner_object.h"
#include "models/option_sets.h"

// Lets the option handlers of kx_scanner run without hardware. The constructor copies the feature
// flags into the base class and loads the option text; after that a handler that calls into the
// family lands in an override which appends the requested value to a call list, may substitute
// another value, and returns the status the test has stored under that call's name. Accessors
// expose the resulting option state, and the remaining device operations are stubs. A test
// therefore sets answers and substitutes first, triggers an option, then compares the calls and
// the state.
struct fake_features {
  bool wait_paper = false;
  bool pick_strength = false;
  bool color_corr = false;
  bool double_img = false;
  bool morr = false;
  bool color_fill = false;
};

class fake_family : public kx_scanner {
 public:
  // Loads the override file of the model when there is one, else the set.
  fake_family(int model, option_set set, fake_features f = {}, int feed_strength = 0)
      : kx_scanner(0, "fake", nullptr, model), device_feed_strength(feed_strength) {
    // The flags are set before the options are loaded, so that whatever the loading reads of them
    // already has the test's values.
    firmware_sup_wait_paper_ = f.wait_paper;
    firmware_sup_pick_strength_ = f.pick_strength;
    firmware_sup_color_corr_ = f.color_corr;
    firmware_sup_double_img = f.double_img;
    firmware_sup_morr_ = f.morr;
    firmware_sup_color_fill_ = f.color_fill;
    // Any status other than OK selects the built-in set, not just a file that is absent.
    if (load_settings_file(model) != SCANNER_ERR_OK) init_settings(builtin_option_text(set));
  }
  // Closing happens here because virtual calls made during the base destructor would no longer
  // reach the overrides of this class.
  ~fake_family() override { close(true); }

  // What the handlers did, one "name value" text per family call.
  std::vector<std::string> calls;
  // Answers per call name (0 when absent) and codes the family substitutes.
  std::map<std::string, int> answers;
  // A negative value means no substitution; 0 is a valid code and does replace the caller's.
  int mode_substitute = -1;
  int paper_substitute = -1;
  // What get_feed_strength reports as the device's level. It is separate from the base member
  // behind feed_strength(), so a test can make the two differ.
  int device_feed_strength;

  // Test access to the option state.
  nlohmann::json& document() { return setting_jsn_; }
  const std::vector<std::string>& names() const { return setting_names_; }
  const std::map<std::string, setting_handler>& handlers() const { return setting_map_; }
  uint64_t prc() const { return image_prc_param_.value(); }
  unsigned prc_field_value(prc_field f) const { return image_prc_param_.get(f); }
  int resolution() const { return resolution_; }
  int threshold() const { return black_white_image_threshold_; }
  double hole_range() const { return rid_hole_range_; }
  double hole_range_l() const { return rid_hole_range_l_; }
  int scan_count() const { return scan_count_; }
  int sleep_minutes() const { return sleep_time_; }
  int wait_exit() const { return wait_scan_exit_; }
  int quality() const { return is_quality_; }
  int double_feed() const { return double_feed_mode_; }
  int feed_strength() const { return feed_strength_; }
  int fold() const { return fold_type_; }
  bool auto_color() const { return is_auto_color_; }
  bool wait_scan() const { return is_wait_scan_; }
  bool size_check() const { return is_size_check_; }
  bool max_size_paper() const { return has_max_size_paper_; }
  bool color_correction() const { return is_color_correction_; }
  const double* area() const { return custom_area_; }
  const int* paper_mm() const { return paper_size_mm_; }
  int bright() const { return bright_; }
  double gamma() const { return gamma_; }
  // Takes the processor lock, since the pointer may be replaced by another thread; decltype keeps
  // this independent of the mutex type.
  bool has_processor() {
    std::lock_guard<decltype(image_processor_lock_)> g(image_processor_lock_);
    return img_prc_ != nullptr;
  }
  // Writes the member directly, past the handlers, so no family call is recorded.
  void set_resolution_member(int dpi) { resolution_ = dpi; }
  void set_auto_strength_member(bool on) { is_auto_strength_ = on; }

  // The request is recorded before it is replaced: with mode_substitute 2, a request for 5 leaves
  // "mode 5" in the calls and hands 2 back to the handler.
  int on_color_mode_changed(int& mode) override {
    record("mode", mode);
    if (mode_substitute >= 0) mode = mode_substitute;
    return answer("mode");
  }
  int on_paper_changed(int& paper) override {
    record("paper", paper);
    if (paper_substitute >= 0) paper = paper_substitute;
    return answer("paper");
  }
  // A nonzero answer forces the check off, whatever was asked; flag() inverts the request instead.
  int on_paper_check_changed(bool& on) override {
    record("size-check", on);
    if (answer("size-check")) on = false;
    return answer("size-check");
  }
  // record returns nothing, so the comma operator makes the answer the value of the return
  // statement.
  int on_resolution_changed(int& dpi) override { return record("resolution", dpi), answer("resolution"); }
  int on_ultrasonic_check_changed(bool& on) override { return flag("ultrasonic", on); }
  int on_staple_check_changed(bool& on) override { return flag("staple", on); }
  int on_skew_check_changed(bool& on) override { return flag("skew", on); }
  // With a nonzero answer the handler gets level 1 back, while the call list keeps the level it
  // asked for.
  int on_skew_check_level_changed(int& level) override {
    record("skew-level", level);
    if (answer("skew-level")) level = 1;
    return answer("skew-level");
  }
  // Not recorded and always successful, so reading the device level leaves no trace in the calls.
  int get_feed_strength(int& level) override {
    level = device_feed_strength;
    return 0;
  }
  int on_feed_strength_changed(int level) override { return record("feed-strength", level), answer("feed-strength"); }
  int on_photo_mode_changed(bool& on) override { return record("photo", on), answer("photo"); }
  int on_auto_strength_changed(bool on) override { return record("auto-strength", on), answer("auto-strength"); }
  // The value is a double and is recorded with six decimals: 1.5 becomes "feed-value 1.500000".
  int on_feed_strength_value_changed(double value) override {
    return record("feed-value", value), answer("feed-value");
  }
  int on_wait_scan_changed(bool& on) override { return record("wait-scan", on), answer("wait-scan"); }
  int set_sleep_time(int seconds) override { return record("sleep", seconds), answer("sleep"); }

  // From here on the stubs neither record nor touch their output arguments; a caller of a getter
  // keeps whatever its variable held before.
  int set_cis_raw_test(bool) override { return 0; }
  void thread_handle_usb_read() override {}
  int discard_prev_scan_data() override { return 0; }
  int set_serial_num(const std::string&) override { return 0; }
  int set_device_word1(int) override { return 0; }
  int get_device_word1(int&) override { return 0; }
  int start_one_paper_test(unsigned, void*, unsigned*) override { return 0; }
  int set_roller_num(unsigned, void*, unsigned*) override { return 0; }
  int get_history_count(unsigned, void*, unsigned*) override { return 0; }
  int get_scanner_paperon(int&) override { return 0; }
  int get_scan_is_sleep(int&) override { return 0; }
  int get_sleep_time(int&) override { return 0; }
  int get_scanned_num(int&) override { return 0; }
  int get_roller_num(int&) override { return 0; }
  int wake_from_sleep() override { return 0; }
  int get_device_log(std::string&) override { return 0; }
  int set_device_word3(int) override { return 0; }
  int device_action1() override { return 0; }
  int update_firmware(const std::string&) override { return 0; }
  int device_action2(unsigned, void*, unsigned*) override { return 0; }
  int set_device_word2(int) override { return 0; }
  int get_device_word2(int&) override { return 0; }
  int set_devs_distortion_check_val(float) override { return 0; }
  int get_devs_distortion_check_val(float&) override { return 0; }
  int set_auto_flat(int) override { return 0; }

 private:
  // std::to_string promotes a bool to int, so switches appear as "size-check 1" or "size-check 0".
  template <typename T>
  void record(const char* what, T value) {
    calls.push_back(std::string(what) + " " + std::to_string(value));
  }
  // Uses find because operator[] would insert missing names and cannot be called on a const map.
  int answer(const std::string& what) const {
    const auto it = answers.find(what);
    return it == answers.end() ? 0 : it->second;
  }
  // Shared by the switches a device may refuse: a nonzero answer flips the value back to the
  // opposite of the request, and the list keeps what was requested.
  int flag(const char* what, bool& on) {
    record(what, on);
    if (answer(what)) on = !on;
    return answer(what);
  }
};
