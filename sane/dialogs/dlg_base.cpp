// The window base: building, placing, modal runs, the owner's state and
// the registry of live windows.
#include "dlg_base.h"

#include <FL/Fl.H>
#include <FL/Fl_Light_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <mutex>

#include "dialog_geometry.h"
#include "ui_thread.h"

namespace {

// Builds FLTK windows, places them over their owner, runs them modally and keeps track of those
// that exist. Each window is recorded twice: as a pointer in live_list, which has no lock, and as
// a plain entry under registry_lock, which other threads can query without touching a window. The
// handle ties the two together, so set_handle changes both. A window shown with show keeps its
// owner disabled until enable_owner or destroy, while run_modal gives the owner back before it
// returns.
struct registry_entry {
  host_window_handle handle;
  bool visible;
  int w, h;
};

// No lock guards this list, so code on other threads has to use the entries instead.
std::vector<dlg_base*>& live_list() {
  static std::vector<dlg_base*> list;
  return list;
}

std::mutex registry_lock;  // the entries below, read from other threads
std::vector<registry_entry>& entries() {
  static std::vector<registry_entry> list;
  return list;
}

// Call with registry_lock held and drop the pointer before letting go: adding or erasing an entry
// may move the others.
registry_entry* entry_of(host_window_handle handle) {
  for (registry_entry& e : entries())
    if (e.handle == handle) return &e;
  return nullptr;
}

// How often a modal loop looks at the job queue.
constexpr double modal_poll_seconds = 0.05;

}  // namespace

int text_width(const std::string& text) {
  // fl_width measures in the current font, so the font has to be set first; it stays set
  // afterwards.
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  return static_cast<int>(fl_width(text.c_str()) + 0.5);
}

int dlg_base::dlu_left(int x) { return dlu_x(x); }
int dlg_base::dlu_top(int y) { return dlu_y(y); }
int dlg_base::dlu_w(int w) { return dlu_x(w); }
int dlg_base::dlu_h(int h) { return dlu_y(h); }

dlg_base::dlg_base(host_window_handle parent, unsigned short template_id, int width_dlu, int height_dlu,
                   const std::string& caption)
    : parent(parent), template_id(template_id), handle_(reinterpret_cast<host_window_handle>(this)) {
  hwnd = new Fl_Double_Window(dlu_x(width_dlu), dlu_y(height_dlu));
  // A new FLTK group collects the widgets created after it; ending it here stops unrelated ones
  // from landing in this window.
  hwnd->end();
  hwnd->callback(&dlg_base::on_close, this);
  set_caption(caption);
  live_list().push_back(this);
  std::lock_guard<std::mutex> hold(registry_lock);
  entries().push_back({handle_, false, hwnd->w(), hwnd->h()});
}

dlg_base::~dlg_base() { destroy(); }

// The part under hwnd runs once, so the destructor may follow an explicit call. The window leaves
// both lists before its owner is enabled and raised.
void dlg_base::destroy() {
  if (hwnd) {
    hwnd->hide();
    delete hwnd;
    hwnd = nullptr;
    auto& list = live_list();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    std::lock_guard<std::mutex> hold(registry_lock);
    auto& all = entries();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const registry_entry& e) { return e.handle == handle_; }),
              all.end());
  }
  enable_owner(parent);
  // The owner is looked up by handle, so one that has already gone is simply not found.
  if (dlg_base* owner = of(parent))
    if (owner->hwnd->shown()) owner->hwnd->show();
}

void dlg_base::set_handle(host_window_handle handle) {
  std::lock_guard<std::mutex> hold(registry_lock);
  // The entry is found by the old handle, so handle_ may change only afterwards.
  if (registry_entry* e = entry_of(handle_)) e->handle = handle;
  handle_ = handle;
}

const std::vector<dlg_base*>& dlg_base::live() { return live_list(); }

dlg_base* dlg_base::of(host_window_handle handle) {
  if (!handle) return nullptr;
  for (dlg_base* d : live_list())
    if (d->handle_ == handle) return d;
  return nullptr;
}

// Reads the locked entries, unlike of, which walks the unlocked list.
bool dlg_base::is_live(host_window_handle handle) {
  std::lock_guard<std::mutex> hold(registry_lock);
  return handle && entry_of(handle);
}

bool dlg_base::is_visible(host_window_handle handle) {
  std::lock_guard<std::mutex> hold(registry_lock);
  const registry_entry* e = handle ? entry_of(handle) : nullptr;
  return e && e->visible;
}

// Picks the oldest window that is visible and larger than 50 pixels both ways.
host_window_handle dlg_base::visible_host() {
  std::lock_guard<std::mutex> hold(registry_lock);
  for (const registry_entry& e : entries())
    if (e.visible && e.w > 50 && e.h > 50) return e.handle;
  return nullptr;
}

// Records the size along with the visibility, so visible_host sees the size as of the last call
// here or, before that, of the constructor.
void dlg_base::note_visible(bool visible) {
  std::lock_guard<std::mutex> hold(registry_lock);
  if (registry_entry* e = entry_of(handle_)) {
    e->visible = visible;
    e->w = hwnd->w();
    e->h = hwnd->h();
  }
}

void dlg_base::disable_owner(host_window_handle owner) {
  if (dlg_base* d = of(owner)) {
    d->hwnd->deactivate();
    // Recorded only when the owner is one of the live windows.
    disabled_owner_ = owner;
  }
}

void dlg_base::enable_owner(host_window_handle owner) {
  if (dlg_base* d = of(owner)) d->hwnd->activate();
  if (disabled_owner_ == owner) disabled_owner_ = nullptr;
}

// Returns at once, unlike run_modal. With an owner, the window is kept within the work area of the
// owner's screen; without one it is centred on screen 0.
void dlg_base::show() {
  dlg_base* owner = of(parent);
  screen_box work{}, ref{};
  if (owner) {
    const int screen = Fl::screen_num(owner->hwnd->x(), owner->hwnd->y());
    Fl::screen_work_area(work.x, work.y, work.w, work.h, screen);
    ref = {owner->hwnd->x(), owner->hwnd->y(), owner->hwnd->w(), owner->hwnd->h()};
    // Kept above its owner, as an owned window is.
    hwnd->set_non_modal();
  } else {
    Fl::screen_xywh(work.x, work.y, work.w, work.h, 0);
    ref = work;
  }
  const screen_point at = place_centred(work, ref, hwnd->w(), hwnd->h());
  hwnd->position(at.x, at.y);
  disable_owner(parent);
  hwnd->show();
  note_visible(true);
}

void dlg_base::on_close(Fl_Widget*, void* self) {
  auto* window = static_cast<dlg_base*>(self);
  // FLTK sends Escape here too: it cancels a modal dialog, but a stray key
  // does not close the settings or progress window.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape && !window->running_modal_) return;
  window->close_requested();
}

// Outside a modal run a close request changes nothing here.
void dlg_base::close_requested() {
  if (running_modal_) result = 2;
}

int dlg_base::run_modal(host_window_handle owner_handle) {
  // Clears the result of an earlier run, which would otherwise end the loop before it starts.
  result = 0;
  running_modal_ = true;
  dlg_base* owner = of(owner_handle);
  if (owner) owner->hwnd->deactivate();
  screen_box ref{};
  if (owner) {
    ref = {owner->hwnd->x(), owner->hwnd->y(), owner->hwnd->w(), owner->hwnd->h()};
  } else {
    Fl::screen_xywh(ref.x, ref.y, ref.w, ref.h, 0);
  }
  hwnd->position(ref.x + (ref.w - hwnd->w()) / 2, ref.y + (ref.h - hwnd->h()) / 2);
  // FLTK applies the modal state when a window is shown, so this precedes show.
  hwnd->set_modal();
  hwnd->show();
  note_visible(true);
  ui_thread* ui = ui_thread::get();
  // Ends on a result or when the UI thread is stopping; in the latter case the return value can
  // still be 0.
  while (result == 0 && !(ui && ui->stopping())) {
    Fl::wait(modal_poll_seconds);
    // This loop occupies the thread, so it runs the queued jobs itself between events.
    if (ui) ui->run_queued();
  }
  running_modal_ = false;
  // Hidden but not destroyed, so the caller can still read the fields after the run.
  hwnd->hide();
  note_visible(false);
  if (owner) owner->hwnd->activate();
  return result;
}

Fl_Widget* dlg_base::item(int id) const {
  const auto found = items_.find(id);
  return found == items_.end() ? nullptr : found->second;
}

// Gives the label, not the content of a text field; an unknown id or a missing label gives an
// empty string.
std::string dlg_base::get_item_text(int id) const {
  Fl_Widget* w = item(id);
  return w && w->label() ? w->label() : std::string();
}

void dlg_base::set_item_text(int id, const std::string& text) {
  if (Fl_Widget* w = item(id)) {
    // FLTK keeps its own copy, so text may be a temporary.
    w->copy_label(text.c_str());
    w->redraw();
  }
}

int label_inset(const Fl_Widget* w) {
  // FLTK draws a label aligned to a side 3 pixels in from that side, inside
  // the box's frame; it may run to the far edge.
  const bool side = (w->align() & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT)) && (w->align() & FL_ALIGN_INSIDE);
  return Fl::box_dw(w->box()) + (side && w->w() - Fl::box_dw(w->box()) > 11 ? 3 : 0);
}

// Positive when the text lacks room, negative when there is some to spare: text of 70 pixels with
// an inset of 3 in an item 60 wide gives 13.
int dlg_base::extra_width(int id) const {
  Fl_Widget* w = item(id);
  return w ? text_width(get_item_text(id)) + label_inset(w) - w->w() : 0;
}

void dlg_base::offset_window(int id, int dx, int dy) {
  if (Fl_Widget* w = item(id)) w->position(w->x() + dx, w->y() + dy);
}

void dlg_base::widen_item(int id, int amount) {
  if (Fl_Widget* w = item(id)) w->size(w->w() + amount, w->h());
}

int dlg_base::fit_item_width(int id) {
  Fl_Widget* w = item(id);
  if (!w) return 0;
  // Radio and check boxes draw their mark left of the text, inside their width.
  const int mark = dynamic_cast<Fl_Light_Button*>(w) ? dlu_x(12) : 0;
  const int change = fit_change(w->w(), text_width(get_item_text(id)) + mark);
  if (change) widen_item(id, change);
  return change;
}

void dlg_base::widen_window(int amount) { hwnd->size(hwnd->w() + amount, hwnd->h()); }

void dlg_base::set_caption(const std::string& text) { hwnd->copy_label(text.c_str()); }

void dlg_base::report(int event_code) {
  // Callback and user pointer are copied first, so the call itself does not read them from this
  // object.
  const dlg_event_callback callback = event_callback;
  void* user = event_user;
  if (!callback) return;
  dlg_base* self = this;
  ui_thread* ui = ui_thread::get();
  if (ui) {
    // The lambda refers to this method's locals, so it must have finished by the time call_out
    // returns.
    ui->call_out([&] { callback(event_code, self, user); });
  } else {
    callback(event_code, self, user);
  }
}
