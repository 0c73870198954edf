// Reports of a window to its object, and the object's end.
#include "window_link.h"

void window_link::set_target(fallback_dialog_event function, scanner* object) {
  std::lock_guard<std::mutex> hold(lock);
  fn = function;
  context = object;
}

void window_link::forget(bool on_ui_thread) {
  std::unique_lock<std::mutex> hold(lock);
  alive = false;
  if (!on_ui_thread) changed.wait(hold, [&] { return !reporting; });
}

void window_link::report(int event_code, dlg_base*, void* user) {
  auto* link = static_cast<window_link*>(user);
  fallback_dialog_event function;
  scanner* object;
  {
    std::lock_guard<std::mutex> hold(link->lock);
    if (!link->alive || !link->fn) return;
    function = link->fn;
    object = link->context;
    link->reporting = true;
  }
  function(event_code, object);  // may delete the object, never the link
  {
    std::lock_guard<std::mutex> hold(link->lock);
    link->reporting = false;
  }
  link->changed.notify_all();
}
