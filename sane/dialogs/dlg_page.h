// One tab of the fallback settings window: the options of one SANE option
// group as generated controls, one row per option, each change applied to
// the device at once and recorded in the window's recording scheme.
#pragma once

#include <sane/sane.h>

#include <string>
#include <vector>

#include "settings_host.h"
#include "twain_ui_api.h"

class Fl_Scroll;
class Fl_Widget;

class dlg_page {
 public:
  // One option's controls, in creation order; main carries the value.
  struct option_row {
    int option = 0;
    int type = 0;  // SANE value type
    int size = 0;  // value size in bytes
    std::vector<Fl_Widget*> controls;
    Fl_Widget* main = nullptr;
    Fl_Widget* slider = nullptr;
    Fl_Widget* tool_button = nullptr;  // area or tone curve
    std::vector<SANE_Word> words;      // word-list entries
  };

  dlg_page(settings_host& host, int x, int y, int w, int h, const std::string& title, const sane_api_table& api,
           SANE_Handle handle);

  Fl_Scroll* group = nullptr;
  std::string title;
  int content_width = 0, content_height = 0;
  int left_margin = 12, next_y = 15;
  bool ready = false;
  int resolution_option = -1, paper_option = -1, area_option = -1, gamma_option = -1;
  int tl_x_option = -1, tl_y_option = -1, br_x_option = -1, br_y_option = -1;
  float resolution_value = 200;
  std::string paper_value = "A4";

  bool add_option(int n, const SANE_Option_Descriptor* d, const void* value);
  // Moves every row's value controls to one column right of the widest title.
  void align_rows();
  // Refreshes the option's controls from the device; false when it has none here.
  bool update_option(int n, const SANE_Option_Descriptor* d, const void* value);
  const std::vector<option_row>& rows() const { return rows_; }
  option_row* row_of(int option);
  // A control's change, as its callback reports it.
  void value_changed(Fl_Widget* control);
  void run_area();
  void run_tone_curve();

 private:
  static void on_control(Fl_Widget* control, void* self);
  std::vector<char> read_value(const option_row& row, Fl_Widget* control) const;
  void write_control(option_row& row, Fl_Widget* control, const void* value);
  void sync_controls(option_row& row, Fl_Widget* changed, const void* value, bool single, bool skip_self);
  std::string value_text(const option_row& row, const void* value) const;
  SANE_Status get_value(int n, void* buffer);

  settings_host& host_;
  sane_api_table api_;
  SANE_Handle handle_;
  std::vector<option_row> rows_;
};
