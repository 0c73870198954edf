// The scan progress window: two running counts while the scan runs, one end
// line after it; Cancel becomes Close, and a scan that went well closes the
// window by itself after three seconds.
#pragma once

#include <string>

#include "dlg_base.h"

class end_line;

class dlg_indicator : public dlg_base {
 public:
  // How long the window stays after a scan that went well.
  static constexpr double close_delay_seconds = 3.0;

  explicit dlg_indicator(host_window_handle parent);
  ~dlg_indicator() override;

  unsigned paper_count = 0;  // images handed over to the application
  unsigned image_count = 0;  // images received from the driver
  bool error_flag = false;
  bool finished = false;

  void scanning_started() {}
  void paper_handed_over();
  void image_received();
  // The end of the scan: text is the driver's for a failed scan.
  void scan_finished(const std::string& text, bool failed);
  // The button: Cancel while scanning, Close after the end.
  void press_button();
  // The end line as drawn (cut to its length).
  std::string end_text() const;
  bool timer_running() const { return timer_running_; }

 protected:
  // As the button: cancels a running scan, closes a finished one.
  void close_requested() override { press_button(); }

 private:
  static void on_button(Fl_Widget*, void* self);
  static void on_timer(void* self);
  void adapt_language();
  void fit_labels();

  end_line* end_ = nullptr;
  bool timer_running_ = false;
};
