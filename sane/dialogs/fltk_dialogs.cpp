// The window library's maker: objects for the SANE library whose every call
// queues work for the UI thread, and the library's one export.
#include <memory>

#include "dlg_indicator.h"
#include "dlg_message.h"
#include "dlg_setting.h"
#include "window_log.h"
#include "fallback_dialogs.h"
#include "ui_thread.h"
#include "window_link.h"

namespace {

// The window is deleted on the UI thread after the object has gone.
void drop_window(ui_thread& ui, const std::shared_ptr<window_link>& link) {
  // Events are cut off at once, while the deletion waits in the UI thread's queue. The job holds
  // its own share of the link, which therefore outlives the object that started it. Clearing the
  // pointer makes later jobs skip the window.
  link->forget(ui.on_thread());
  ui.post([link] {
    delete link->dialog;
    link->dialog = nullptr;
  });
}

// Callers may be on another thread, so methods never touch the window directly: they queue jobs
// that share the link and look the window up when they run.
class progress_object : public fallback_progress_window {
 public:
  progress_object(ui_thread& ui, host_window_handle owner) : ui_(ui) {
    ui_.post([link = link_, owner] {
      auto* dialog = new dlg_indicator(owner);
      // The window gets the link as a bare pointer. That holds because drop_window's job keeps the
      // link alive until the window has been deleted.
      dialog->event_callback = &window_link::report;
      dialog->event_user = link.get();
      link->dialog = dialog;
    });
  }
  ~progress_object() override { drop_window(ui_, link_); }
  // Goes straight to the link, not through the queue, so a target can be set before the window has
  // been created.
  void set_event_function(fallback_dialog_event fn, scanner* context) override { link_->set_target(fn, context); }
  void show() override {
    on_window([](dlg_indicator& d) { d.show(); });
  }
  void scanning_started() override {
    on_window([](dlg_indicator& d) { d.scanning_started(); });
  }
  void image_transferred() override {
    ui_.send([link = link_] {
      if (link->dialog) static_cast<dlg_indicator*>(link->dialog)->paper_handed_over();
    });
  }
  void image_received() override {
    ui_.send([link = link_] {
      if (link->dialog) static_cast<dlg_indicator*>(link->dialog)->image_received();
    });
  }
  bool scan_finished(const std::string& text, bool failed) override {
    // The text is copied into the job, as the caller's string may be gone when it runs. The result
    // is what post returned and does not tell whether a window was there.
    return on_window([text, failed](dlg_indicator& d) { d.scan_finished(text, failed); });
  }

 private:
  template <class F>
  bool on_window(F job) {
    return ui_.post([link = link_, job] {
      if (link->dialog) job(*static_cast<dlg_indicator*>(link->dialog));
    });
  }
  ui_thread& ui_;
  const std::shared_ptr<window_link> link_ = std::make_shared<window_link>();
};

// The settings window; the handle the SANE library knows it by exists
// before the window does.
class setting_object : public fallback_setting_window {
 public:
  // Everything the job needs is captured by value, including the whole api table, so the caller's
  // table need not outlive this call.
  setting_object(ui_thread& ui, host_window_handle parent, const sane_api_table& api, SANE_Handle handle,
                 bool with_scan, const std::string& name)
      : ui_(ui) {
    // The handle is the link's address, known before the window is created. set_handle gives the
    // window this same value, so lookups through dlg_base and calls to window() agree.
    const host_window_handle self = window();
    ui_.post([link = link_, self, parent, api, handle, with_scan, name] {
      auto* dialog = new dlg_setting(parent, api, handle, with_scan, name);
      dialog->set_handle(self);
      dialog->event_callback = &window_link::report;
      dialog->event_user = link.get();
      link->dialog = dialog;
    });
  }
  ~setting_object() override { drop_window(ui_, link_); }
  void set_event_function(fallback_dialog_event fn, scanner* context) override { link_->set_target(fn, context); }
  void set_config(gb::scanner_cfg* store, const std::string& path, scanner* object, unsigned char* flag,
                  fallback_scheme_function apply) override {
    // store, flag and object are captured as plain pointers. The window saves the store when it is
    // deleted, and destroying this object only queues that deletion, so they must stay valid until
    // the queued job has run.
    ui_.post([link = link_, store, path, object, flag, apply] {
      if (auto* dialog = static_cast<dlg_setting*>(link->dialog))
        dialog->set_config(store, path, flag, [apply, object](gb::sane_config_schm* scheme) {
          // A null apply function is allowed; choosing a scheme then changes nothing on the device
          // through this path.
          if (apply) apply(scheme, object);
        });
    });
  }
  void show() override {
    ui_.post([link = link_] {
      if (link->dialog) link->dialog->show();
    });
  }
  // An opaque value to be compared and looked up, not a native window. It stays the same for the
  // life of the object.
  host_window_handle window() const override { return reinterpret_cast<host_window_handle>(link_.get()); }
  bool visible() const override { return dlg_base::is_visible(window()); }

 private:
  ui_thread& ui_;
  const std::shared_ptr<window_link> link_ = std::make_shared<window_link>();
};

class window_maker : public fallback_dialogs {
 public:
  explicit window_maker(ui_thread& ui) : ui_(ui) {}
  std::unique_ptr<fallback_setting_window> make_setting(host_window_handle parent, const sane_api_table* api,
                                                        SANE_Handle handle, bool with_scan,
                                                        const std::string& device_name) override {
    // api is dereferenced here without a test, so it must not be null.
    return std::make_unique<setting_object>(ui_, parent, *api, handle, with_scan, device_name);
  }
  std::unique_ptr<fallback_progress_window> make_progress(host_window_handle owner) override {
    return std::make_unique<progress_object>(ui_, owner);
  }
  bool is_window(host_window_handle window) override { return dlg_base::is_live(window); }
  host_window_handle find_host_window() override { return dlg_base::visible_host(); }
  void message_box(host_window_handle owner, const std::string& text, const std::string& caption,
                   int flags) override {
    // Copies of the texts go into the job and the call returns without an answer from the user.
    ui_.post([=] { dlg_message::show_alone(owner, text, caption, flags); });
  }

 private:
  ui_thread& ui_;
};

}  // namespace

// The log function is set before the thread starts and is replaced on each call. If the thread
// cannot start, null is returned and no maker is built, so a later call can try again. Otherwise
// each call returns the same static object, which belongs to the library and must not be deleted
// by the caller.
extern "C" __attribute__((visibility("default"))) fallback_dialogs* rysane_fallback_dialogs(
    void (*log)(const char* line_utf8)) {
  set_window_log(log);
  ui_thread* ui = ui_thread::start();
  if (!ui) return nullptr;
  static window_maker maker(*ui);
  return &maker;
}
