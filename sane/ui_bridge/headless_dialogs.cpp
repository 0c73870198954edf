// The headless maker: windows that log what they would show and report their
// end on one reporting thread.
#include "headless_dialogs.h"

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "twain_log.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Where a window's reports go; outlives the window while a report is due.
struct report_link {
  // Written and read under the reporter's lock_, like context. While fn is null no target has been
  // set, and run drops a report that comes due.
  fallback_dialog_event fn = nullptr;
  scanner* context = nullptr;
  // Cleared by forget and not set again. Reports still queued for a destroyed window stay in the
  // queue until they are due and are skipped then.
  bool alive = true;
};

// Runs due reports in time order. A window that goes away first cancels its
// reports, and waits for one that is running on this thread just then.
class reporter {
 public:
  ~reporter() {
    {
      // stop_ changes under the lock so that run cannot find it false and then miss the wake-up
      // just before it starts to wait. Reports still queued at this point are not made.
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void set_target(report_link& link, fallback_dialog_event fn, scanner* context) {
    std::lock_guard<std::mutex> hold(lock_);
    link.fn = fn;
    link.context = context;
  }

  void schedule(const std::shared_ptr<report_link>& link, int event, std::chrono::milliseconds delay) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      due_.emplace(clock_type::now() + delay, std::make_pair(link, event));
      // The thread starts with the first report, so the destructor may find none to join. Holding
      // the lock here keeps two callers from both starting one.
      if (!thread_.joinable()) thread_ = std::thread(&reporter::run, this);
    }
    changed_.notify_all();
  }

  void forget(report_link& link) {
    std::unique_lock<std::mutex> hold(lock_);
    link.alive = false;
    // On the reporting thread the caller is inside fn, and running_ stays set until fn returns, so
    // waiting there for its own window would never end.
    if (std::this_thread::get_id() != thread_.get_id())
      changed_.wait(hold, [&] { return running_ != &link; });
  }

 private:
  void run() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!stop_) {
      if (due_.empty()) {
        changed_.wait(hold);
        continue;
      }
      const auto first = due_.begin();
      if (first->first > clock_type::now()) {
        // A notification ends this wait early and the loop looks at the front again: a report due
        // at once, queued while one is three seconds away, sorts ahead of it and runs first.
        changed_.wait_until(hold, first->first);
        continue;
      }
      // This copy keeps the link alive for the rest of the pass even if fn destroys the window
      // sharing it, so running_ does not point at freed memory.
      const std::shared_ptr<report_link> link = first->second.first;
      const int event = first->second.second;
      due_.erase(first);
      if (!link->alive || !link->fn) continue;
      running_ = link.get();
      const fallback_dialog_event fn = link->fn;
      scanner* context = link->context;
      // fn runs without the lock because it may destroy its window, which calls forget, or
      // schedule another report. Both take lock_, which is not recursive.
      hold.unlock();
      fn(event, context);  // may delete the window
      hold.lock();
      running_ = nullptr;
      changed_.notify_all();
    }
  }

  std::mutex lock_;  // the queue, the links' targets and the running report
  std::condition_variable changed_;
  std::multimap<clock_type::time_point, std::pair<std::shared_ptr<report_link>, int>> due_;
  const report_link* running_ = nullptr;
  bool stop_ = false;
  std::thread thread_;
};

reporter& reports() {
  static reporter instance;
  return instance;
}

class headless_setting : public fallback_setting_window {
 public:
  ~headless_setting() override { reports().forget(*link_); }
  void set_event_function(fallback_dialog_event fn, scanner* context) override {
    reports().set_target(*link_, fn, context);
  }
  // Nothing is loaded and the scheme function is not kept, since this window closes without any
  // editing.
  void set_config(gb::scanner_cfg*, const std::string&, scanner*, unsigned char*, fallback_scheme_function) override {}
  void show() override {
    twain_log::line(1, "No display for the settings window: it closes at once.\r\n");
    // This has to stay the last step: the report may run on the reporting thread and destroy this
    // window before show returns. The queue holds its own reference to the link.
    reports().schedule(link_, SCANNER_EVENT_UI_CLOSE_SETTING, std::chrono::milliseconds(0));
  }
  host_window_handle window() const override { return nullptr; }
  bool visible() const override { return false; }

 private:
  const std::shared_ptr<report_link> link_ = std::make_shared<report_link>();
};

class headless_progress : public fallback_progress_window {
 public:
  ~headless_progress() override { reports().forget(*link_); }
  void set_event_function(fallback_dialog_event fn, scanner* context) override {
    reports().set_target(*link_, fn, context);
  }
  void show() override {}
  void scanning_started() override { twain_log::line(0, "Progress: scanning started.\r\n"); }
  void image_transferred() override { twain_log::line(0, "Progress: %u images handed over.\r\n", ++transferred_); }
  void image_received() override { twain_log::line(0, "Progress: %u images received.\r\n", ++received_); }
  bool scan_finished(const std::string& text, bool failed) override {
    twain_log::line(0, "Progress: scan ended (%s): %s\r\n", failed ? "error" : "ok", text.c_str());
    // After an error the report is due at once. A scan that ends well at second 10 reports the
    // close at second 13, unless the window is destroyed before that and the report is dropped.
    reports().schedule(link_, SCANNER_EVENT_UI_CLOSE_INDICATOR,
                       failed ? std::chrono::milliseconds(0) : headless_close_delay);
    return true;
  }

 private:
  const std::shared_ptr<report_link> link_ = std::make_shared<report_link>();
  unsigned transferred_ = 0, received_ = 0;
};

class headless_maker : public fallback_dialogs {
 public:
  std::unique_ptr<fallback_setting_window> make_setting(host_window_handle, const sane_api_table*, SANE_Handle, bool,
                                                        const std::string&) override {
    return std::make_unique<headless_setting>();
  }
  std::unique_ptr<fallback_progress_window> make_progress(host_window_handle) override {
    return std::make_unique<headless_progress>();
  }
  bool is_window(host_window_handle) override { return false; }
  host_window_handle find_host_window() override { return nullptr; }
  // The caller has logged it already; a person at a terminal sees it too.
  void message_box(host_window_handle, const std::string& text, const std::string& caption, int) override {
    fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
};

}  // namespace

fallback_dialogs* headless_dialog_maker() {
  static headless_maker maker;
  return &maker;
}
