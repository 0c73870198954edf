// Helpers of the window tests: the UI thread started as the SANE library
// starts it, jobs run there with a time limit, and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <type_traits>

#include "dlg_base.h"
#include "fallback_dialogs.h"
#include "ui_thread.h"

extern "C" fallback_dialogs* rysane_fallback_dialogs(void (*log)(const char* line_utf8));

namespace window_test {

// The maker, with the UI thread running; lines it logs are kept.
fallback_dialogs* maker();
std::string logged();

// Runs f on the UI thread and answers its result; fails the test after 30 s.
template <class F>
auto on_ui(F f) -> decltype(f()) {
  using result = decltype(f());
  auto task = std::make_shared<std::packaged_task<result()>>(std::move(f));
  std::future<result> done = task->get_future();
  ui_thread::get()->post([task] { (*task)(); });
  if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "the UI thread did not run the job";
    std::abort();
  }
  return done.get();
}

// Waits on the UI thread's state until pred() (run there) holds; false
// after the limit.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(30));

// The newest live window of type W, or null (UI thread).
template <class W>
W* newest() {
  const auto& all = dlg_base::live();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (auto* w = dynamic_cast<W*>(*it)) return w;
  return nullptr;
}

// Writes the window's picture as <screenshot folder>/<name>.png (UI thread).
void shoot(dlg_base& window, const std::string& name);

// Switches the language: "zh" or "en".
void use_language(const std::string& language);

// Delivers a mouse event at window coordinates through FLTK's dispatch
// (UI thread).
void mouse(dlg_base& window, int event, int x, int y, int state = 0);

// The window's shown controls do not overlap (a frame holding others
// aside), and each text drawn inside its control fits it (UI thread).
void expect_laid_out(dlg_base& window);

// Asks the window to close as a window manager does for its title bar's
// close button: a WM_DELETE_WINDOW message through the X server (UI thread;
// FLTK handles it when the thread next waits).
void close_by_title_bar(dlg_base& window);

}  // namespace window_test
