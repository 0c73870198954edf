// The base of every fallback window: an FLTK window built from a table of
// controls in dialog units, its owner, its event function, showing it
// modeless or running it modally, and the layout helpers that fit controls
// to their texts.
#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>

#include <map>
#include <string>
#include <vector>

#include "sane_invoker.h"

class dlg_base;

// (event code, the window, user pointer). The codes are SCANNER_EVENT_UI_*.
typedef void (*dlg_event_callback)(int event_code, dlg_base* dialog, void* user);

class dlg_base {
 public:
  virtual ~dlg_base();

  int result = 0;  // 0 while running; 1 OK, 2 Cancel, ...
  Fl_Double_Window* hwnd = nullptr;
  host_window_handle parent;
  unsigned short template_id;
  dlg_event_callback event_callback = nullptr;
  void* event_user = nullptr;

  // Centred over the owner inside its screen's work area; a window owner is
  // disabled while this one is shown.
  void show();
  // Centred over owner; runs a nested loop until result is non-zero, hides
  // the window and answers result.
  int run_modal(host_window_handle owner);
  // Hides the window and enables and raises the owner; run by the destructor.
  void destroy();

  // The handle other threads know this window by.
  host_window_handle handle() const { return handle_; }
  void set_handle(host_window_handle handle);

  Fl_Widget* item(int id) const;
  std::string get_item_text(int id) const;
  void set_item_text(int id, const std::string& text);
  // Text width less the control's width (positive: the text does not fit).
  int extra_width(int id) const;
  // What a control must grow by for its text, never negative: the language
  // layouts add these up, and a text that fits must not let another one
  // that does not fit go short.
  int grown_width(int id) const { return extra_width(id) > 0 ? extra_width(id) : 0; }
  void offset_window(int id, int dx, int dy);
  void widen_item(int id, int amount);
  // Fits the control to its text (see fit_change); answers the change.
  int fit_item_width(int id);
  // Grows the window to the right by amount pixels.
  void widen_window(int amount);

  // The live windows, newest last (UI thread).
  static const std::vector<dlg_base*>& live();
  // The window of a handle, or null (UI thread).
  static dlg_base* of(host_window_handle handle);
  // Any thread: whether a handle is a live window; a visible one of more
  // than 50 x 50 pixels, or null.
  static bool is_live(host_window_handle handle);
  static bool is_visible(host_window_handle handle);
  static host_window_handle visible_host();

 protected:
  dlg_base(host_window_handle parent, unsigned short template_id, int width_dlu, int height_dlu,
           const std::string& caption);
  // A control at a dialog-unit rectangle.
  template <class W>
  W* add(int id, int x, int y, int w, int h, const std::string& text = std::string()) {
    hwnd->begin();
    W* made = new W(dlu_left(x), dlu_top(y), dlu_w(w), dlu_h(h));
    hwnd->end();
    if (!text.empty()) made->copy_label(text.c_str());
    made->labelsize(FL_NORMAL_SIZE);
    items_[id] = made;
    return made;
  }
  static int dlu_left(int x);
  static int dlu_top(int y);
  static int dlu_w(int w);
  static int dlu_h(int h);
  // Reports through the event callback as a call out of the library. The
  // callback may delete this window: report is the caller's last use of it.
  void report(int event_code);
  void set_caption(const std::string& text);
  // The title bar's close (and Escape, which FLTK sends the same way): a
  // window run modally ends as cancelled; a window with a close of its own
  // says what closing means for it.
  virtual void close_requested();

 private:
  void disable_owner(host_window_handle owner);
  void enable_owner(host_window_handle owner);
  void note_visible(bool visible);

  static void on_close(Fl_Widget*, void* self);

  host_window_handle handle_;
  host_window_handle disabled_owner_ = nullptr;
  bool running_modal_ = false;
  std::map<int, Fl_Widget*> items_;
};

// Text drawn in the dialog font: its width in pixels (UI thread).
int text_width(const std::string& text);
// What of a control's width its label cannot use: the frame, and FLTK's
// margins of a label aligned to a side.
int label_inset(const Fl_Widget* w);
