// A host without a Qt application of its own: the real libRyTwainUI.so
// loaded with dlopen from the program's folder, its exports looked up, and
// the library's GUI reached through its own application object.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <string>
#include <thread>

#include "RyTwainUI.h"
#include "closure_event.h"

namespace host {

inline std::string program_folder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./";
  std::string p(path, static_cast<size_t>(n));
  return p.substr(0, p.rfind('/') + 1);
}

struct library {
  void* handle = nullptr;
  decltype(&show_setting_ui) show_setting = nullptr;
  decltype(&show_progress_ui) show_progress = nullptr;
  decltype(&show_messagebox_ui) show_messagebox = nullptr;
  decltype(&close_ui) close = nullptr;
  decltype(&apply_current_config) apply_current = nullptr;
  decltype(&apply_given_config) apply_given = nullptr;
  decltype(&get_config_content) config_content = nullptr;
  decltype(&twain_ui_free) free_block = nullptr;
  decltype(&pump_ui_message) pump = nullptr;

  bool load() {
    handle = dlopen((program_folder() + "libRyTwainUI.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    bind("show_setting_ui", show_setting);
    bind("show_progress_ui", show_progress);
    bind("show_messagebox_ui", show_messagebox);
    bind("close_ui", close);
    bind("apply_current_config", apply_current);
    bind("apply_given_config", apply_given);
    bind("get_config_content", config_content);
    bind("twain_ui_free", free_block);
    bind("pump_ui_message", pump);
    return show_setting && show_progress && show_messagebox && close && apply_current && apply_given && config_content &&
           free_block && pump;
  }
  template <class Fn>
  void bind(const char* name, Fn& target) {
    target = reinterpret_cast<Fn>(dlsym(handle, name));
  }
};

// Receives the closures on_gui posts, on the library's GUI thread.
class gui_receiver : public QObject {
 protected:
  void customEvent(QEvent* event) override {
    twainui::closure_event::deliver(event);
  }
};

// Runs fn on the library's GUI thread and waits for it, on a standard
// mutex the thread checker sees; posted as the library posts its own calls.
inline void on_gui(const std::function<void()>& fn) {
  static QObject* receiver = [] {
    auto* made = new gui_receiver;
    made->moveToThread(qApp->thread());
    return made;
  }();
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  twainui::closure_event::post(receiver, new twainui::closure_event([&] {
    fn();
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    changed.notify_all();
  }));
  std::unique_lock<std::mutex> guard(lock);
  changed.wait(guard, [&] { return done; });
}

// Polls on the GUI thread until pred holds there; false after limit.
inline bool wait_on_gui(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    bool held = false;
    on_gui([&] { held = pred(); });
    if (held) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// GUI thread only.
inline QWidget* visible_window(const char* object_name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == object_name) return w;
  return nullptr;
}

}  // namespace host
