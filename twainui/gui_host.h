// Where the library's windows live: the GUI thread it starts in a host
// without Qt, the host's own GUI thread in a Qt host, or nowhere when no
// display can be opened.
//
// Threads: every function here may be called from any thread.
#pragma once

#include <functional>

class Manager;

namespace twainui {

enum class gui_mode {
  not_started,
  private_thread,  // our QApplication on our thread, kept for the process's life
  shared,          // the host's QApplication; the Manager lives on its thread
  unavailable,     // no display, or the GUI thread did not come up in time
};

// Starts what is missing (the private GUI thread, or a Manager in a Qt
// host) and returns the Manager; null when no window can be shown.
Manager* start_gui();
// The Manager if one exists and its thread is not stopping; nothing is started.
Manager* existing_manager();
gui_mode current_mode();

// Queues fn on the Manager's thread when a Manager exists (language changes).
void post_to_manager(std::function<void(Manager*)> fn);

// close_ui(-1) in a Qt host: the Manager is deleted on its own thread and
// the next request makes a new one. With the private thread it stays.
void release_shared_manager();

// A helper thread that the library joins itself (before the next one starts,
// when the private GUI thread stops, and at close_ui(-1)): for reports that
// must not run inside the export that causes them.
void run_report_thread(std::function<void()> fn);
// Waits up to limit_ms for the report threads (but the calling one), joins
// those that ended; true when none is left.
bool join_report_threads(int limit_ms);
// Before the host may unload us: the report threads are joined, and if one
// is still running (or is the caller) the library stays loaded for good.
void end_report_threads();

// Keeps this library loaded for the rest of the process, whatever the host unloads.
void pin_library();

// True while a thread of ours may run on to the process's end: the library
// is pinned (the GUI thread) or a report thread has not finished.
bool library_kept();
// True while a report thread has not finished.
bool report_threads_running();

}  // namespace twainui
