// Helpers of the window tests.
#include "window_test_support.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "lang.h"

namespace window_test {

namespace {
// Window tests drive real dialogs through these helpers: the log is gathered, conditions are
// polled on the UI thread, input is fed in, and windows are captured or measured. maker() comes
// first, since it installs keep_line as the log function and its header promises a running UI
// thread. Log text is shared between threads, so both its writer and its reader take log_lock.
std::mutex log_lock;
std::string log_text;
void keep_line(const char* line) {
  std::lock_guard<std::mutex> hold(log_lock);
  log_text += line;
}
}  // namespace

fallback_dialogs* maker() {
  static fallback_dialogs* made = rysane_fallback_dialogs(&keep_line);
  return made;
}

std::string logged() {
  std::lock_guard<std::mutex> hold(log_lock);
  return log_text;
}

// Each round posts pred as a job through on_ui() and blocks for its answer, so calling this from
// the UI thread would wait on itself. pred runs at least once, even with a zero limit, and the
// limit is checked only between rounds.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!on_ui(pred)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

void shoot(dlg_base& window, const std::string& name) {
  Fl_Window* w = window.hwnd;
  // Mapped, exposed and drawn before it is read back.
  w->show();
  w->wait_for_expose();
  w->redraw();
  Fl::flush();
  // Waits until the X server has carried out the drawing requests; reading earlier could return
  // old pixels.
  XSync(fl_display, False);
  w->make_current();
  // Three bytes per pixel, rows unpadded as PPM needs: 300x200 gives 180000 bytes.
  std::vector<unsigned char> pixels(static_cast<size_t>(w->w()) * w->h() * 3);
  fl_read_image(pixels.data(), 0, 0, w->w(), w->h());
  mkdir(KX_SCREENSHOT_DIR, 0755);
  const std::string base = std::string(KX_SCREENSHOT_DIR) + "/" + name;
  if (FILE* out = fopen((base + ".ppm").c_str(), "wb")) {
    fprintf(out, "P6\n%d %d\n255\n", w->w(), w->h());
    fwrite(pixels.data(), 1, pixels.size(), out);
    fclose(out);
  }
  const std::string command = "convert '" + base + ".ppm' '" + base + ".png' && rm -f '" + base + ".ppm'";
  EXPECT_EQ(system(command.c_str()), 0) << command;
}

void use_language(const std::string& language) {
  // Every value other than "en" selects Chinese.
  lang_set_code_page(language == "en" ? LANG_CP_ENGLISH : LANG_CP_CHINESE);
}

void mouse(dlg_base& window, int event, int x, int y, int state) {
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window.hwnd->x() + x;
  Fl::e_y_root = window.hwnd->y() + y;
  Fl::e_state = state;
  Fl::e_keysym = FL_Button + 1;
  // Drops a widget still held from an earlier press, so that this press begins a new click or
  // drag.
  if (event == FL_PUSH) Fl::pushed(nullptr);
  Fl::handle(event, window.hwnd);
}

void close_by_title_bar(dlg_base& window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = fl_xid(window.hwnd);
  event.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the message to the client that created the window,
  // here this process itself.
  XSendEvent(fl_display, event.xclient.window, False, NoEventMask, &event);
  XFlush(fl_display);
}

namespace {

bool holds(const Fl_Widget* outer, const Fl_Widget* inner) {
  // Shared edges count as inside, so a control also holds one of equal bounds.
  return outer->x() <= inner->x() && outer->y() <= inner->y() && outer->x() + outer->w() >= inner->x() + inner->w() &&
         outer->y() + outer->h() >= inner->y() + inner->h();
}

bool meet(const Fl_Widget* a, const Fl_Widget* b) {
  // Strict comparisons let controls touch: one ending at x 10 does not meet one starting there.
  return a->x() < b->x() + b->w() && b->x() < a->x() + a->w() && a->y() < b->y() + b->h() && b->y() < a->y() + a->h();
}

std::string described(const Fl_Widget* w) {
  return std::string(w->label() ? w->label() : "") + " at " + std::to_string(w->x()) + "," + std::to_string(w->y()) +
         " " + std::to_string(w->w()) + "x" + std::to_string(w->h());
}

}  // namespace

void expect_laid_out(dlg_base& window) {
  std::vector<Fl_Widget*> shown;
  for (int i = 0; i < window.hwnd->children(); ++i)
    if (window.hwnd->child(i)->visible()) shown.push_back(window.hwnd->child(i));
  for (Fl_Widget* w : shown) {
    // Labels drawn outside their box are not limited by its width and are skipped.
    const bool inside = dynamic_cast<Fl_Button*>(w) || (dynamic_cast<Fl_Box*>(w) && (w->align() & FL_ALIGN_INSIDE));
    if (inside && w->label() && *w->label()) {
      // fl_width() measures in the current font, so the control's own font is set first.
      fl_font(w->labelfont(), w->labelsize());
      const bool side = w->align() & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT);
      const int padding = Fl::box_dw(w->box()) + (dynamic_cast<Fl_Button*>(w) ? 6 : side ? 3 : 0);
      EXPECT_LE(static_cast<int>(fl_width(w->label())) + padding, w->w()) << "text cut: " << described(w);
    }
    if (auto* choice = dynamic_cast<Fl_Choice*>(w)) {
      fl_font(choice->textfont(), choice->textsize());
      if (choice->text()) {
        EXPECT_LE(static_cast<int>(fl_width(choice->text())) + 20, w->w()) << "choice cut: " << choice->text();
      }
    }
  }
  for (size_t a = 0; a < shown.size(); ++a)
    for (size_t b = a + 1; b < shown.size(); ++b)
      if (!holds(shown[a], shown[b]) && !holds(shown[b], shown[a])) {
        EXPECT_FALSE(meet(shown[a], shown[b])) << described(shown[a]) << " overlaps " << described(shown[b]);
      }
}

}  // namespace window_test
