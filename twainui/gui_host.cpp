// Starting the GUI: the display check, the private GUI thread with its
// QApplication, the library pinned in the process, and the exit handler
// that stops the thread before Qt's statics go.
#include "gui_host.h"

#include <dlfcn.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "KxBase.h"
#include "library_owned.h"
#include "manager.h"

namespace twainui {

namespace {

// How long a request waits for the private GUI thread to come up.
constexpr auto start_limit = std::chrono::seconds(20);
// How long the exit handler waits for the GUI thread to end: past it, exit
// goes on while that thread may still be deleting windows, so it allows for
// a loaded machine.
constexpr auto stop_limit = std::chrono::milliseconds(3000);

struct gui_state {
  std::mutex lock;  // guards every field; never held while a window runs
  std::condition_variable changed;
  gui_mode mode = gui_mode::not_started;
  Manager* manager = nullptr;
  std::thread thread;
  bool stopping = false;  // the exit handler asked the GUI thread to end
  bool thread_ended = false;
};

// Kept to the end once the GUI thread runs: the exit handler and the GUI
// thread use it until then.
gui_state& state() {
  static library_owned<gui_state> s;
  return s.get();
}

std::atomic<bool> pinned{false};

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Qt's xcb plugin aborts the process when the display does not open, so the
// display is opened here first.
bool display_opens() {
  if (env_set("QT_QPA_PLATFORM")) return true;
  if (env_set("DISPLAY")) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool ok = connection && !xcb_connection_has_error(connection);
    if (connection) xcb_disconnect(connection);
    if (ok) return true;
  }
  if (env_set("WAYLAND_DISPLAY")) {
    const QString plugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
    return QFileInfo::exists(plugins + "/platforms/libqwayland-generic.so");
  }
  return false;
}

QtMessageHandler previous_handler = nullptr;

// Qt warns once that its application was not made on the main thread, which
// is what a private GUI thread is for.
void filter_messages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("WARNING: QApplication was not created in the main() thread"))) return;
  if (previous_handler) previous_handler(type, context, text);
}

void stop_gui_thread() {
  gui_state& s = state();
  std::unique_lock<std::mutex> guard(s.lock);
  if (!s.thread.joinable() || s.thread.get_id() == std::this_thread::get_id()) return;
  s.stopping = true;
  // exit(), not quit(): every loop of the thread ends, nested ones too, and
  // no window is asked to close (the settings window would write to the
  // device from its close handler).
  // Through the Manager, whose posting the thread checker sees; a thread
  // that did not come up in time has none yet.
  if (s.manager)
    s.manager->post([] { QCoreApplication::exit(0); });
  else
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  const bool ended = s.changed.wait_for(guard, stop_limit, [&s] { return s.thread_ended; });
  if (ended)
    s.thread.join();
  else
    s.thread.detach();
  guard.unlock();
  join_report_threads(static_cast<int>(stop_limit.count()));
}

// exit() runs the exiting thread's thread_local destructors before any
// atexit handler, so Qt's statics made lazily after our start (fonts,
// painters) are still there when the GUI thread stops. A host normally ends
// from its main thread; the atexit handler covers the others.
struct exit_guard {
  ~exit_guard() { stop_gui_thread(); }
};

void guard_main_thread_exit() {
  if (gettid() != getpid()) return;
  static thread_local exit_guard guard;
  (void)guard;
}

void gui_thread_main() {
  // Qt keeps references to both.
  static int argc = 0;
  static char* argv[] = {nullptr};
  gui_state& s = state();
  auto* app = new QApplication(argc, argv);
  app->setQuitOnLastWindowClosed(false);
  auto* manager = new Manager(false);
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.manager = manager;
    s.mode = gui_mode::private_thread;
    // Registered after Qt's statics of the start, so it runs before they go.
    std::atexit(&stop_gui_thread);
  }
  s.changed.notify_all();
  app->exec();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.manager = nullptr;
  }
  delete manager;
  delete app;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.thread_ended = true;
  }
  s.changed.notify_all();
}

// Lock held.
Manager* start_locked(gui_state& s, std::unique_lock<std::mutex>& guard) {
  if (s.manager || s.mode == gui_mode::unavailable || s.mode == gui_mode::private_thread) return s.manager;
  if (QCoreApplication::instance()) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
      KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "RyTwainUI: the host's Qt application has no widgets; no windows");
      s.mode = gui_mode::unavailable;
      return nullptr;
    }
    auto* manager = new Manager(true);
    manager->moveToThread(QCoreApplication::instance()->thread());
    s.manager = manager;
    s.mode = gui_mode::shared;
    guard.unlock();
    manager->call([manager] { manager->on_init(); }, true);
    guard.lock();
    return s.manager;
  }
  if (s.thread.joinable()) return nullptr;
  if (!display_opens()) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "RyTwainUI: no display; windows answer as cancelled");
    s.mode = gui_mode::unavailable;
    return nullptr;
  }
  // The host may unload us (the SANE library does at every uninitialize)
  // while the GUI thread still runs our code.
  pin_library();
  // Our private thread must not iterate a GLib main context the host owns.
  setenv("QT_NO_GLIB", "1", 1);
  previous_handler = qInstallMessageHandler(&filter_messages);
  s.thread = std::thread(&gui_thread_main);
  if (!s.changed.wait_for(guard, start_limit, [&s] { return s.manager != nullptr; })) {
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "RyTwainUI: the GUI thread did not start; windows answer as cancelled");
    s.mode = gui_mode::unavailable;
  }
  return s.manager;
}

}  // namespace

void pin_library() {
  pinned = true;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&pin_library), &info) || !info.dli_fname) return;
  dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

bool library_kept() { return pinned || report_threads_running(); }

Manager* start_gui() {
  guard_main_thread_exit();
  gui_state& s = state();
  std::unique_lock<std::mutex> guard(s.lock);
  return start_locked(s, guard);
}

Manager* existing_manager() {
  gui_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // A stopping GUI thread runs no more requests: none may wait for one.
  return s.stopping ? nullptr : s.manager;
}

gui_mode current_mode() {
  gui_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.mode;
}

void post_to_manager(std::function<void(Manager*)> fn) {
  gui_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (Manager* manager = s.manager)
    manager->post([manager, fn = std::move(fn)] { fn(manager); });
}

void release_shared_manager() {
  gui_state& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.mode != gui_mode::shared || !s.manager) return;
  s.manager->deleteLater();
  s.manager = nullptr;
  s.mode = gui_mode::not_started;
}

}  // namespace twainui
