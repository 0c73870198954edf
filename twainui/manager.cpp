// The Manager: catalogues, the making and deleting of the windows on the GUI
// thread, and the relays of their results.
#include "manager.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "config_store.h"
#include "dialog_progress_ui.h"
#include "foreign_parent.h"
#include "gui_host.h"
#include "kx_settingdialog.h"
#include "lang.h"
#include "caller_links.h"
#include "closure_event.h"

namespace {

constexpr int code_page_english = 20127;

// The language library calls this on the thread that changed the language.
void language_changed(int code_page) {
  twainui::post_to_manager([code_page](Manager* manager) { manager->on_languageChanged(code_page); });
}

// In a Qt host a released Manager may still wait for its deletion while a
// newer one runs, and the language library keeps one registration per
// function: the notice is held by every Manager that initialised, and
// withdrawn when the last of them goes. It always reaches the current one.
std::mutex language_notice_lock;
int language_notice_holders = 0;

void hold_language_notice() {
  std::lock_guard<std::mutex> guard(language_notice_lock);
  if (language_notice_holders++ == 0) register_language_changed_notify(&language_changed, 1, nullptr);
}

void release_language_notice() {
  std::lock_guard<std::mutex> guard(language_notice_lock);
  if (--language_notice_holders == 0) register_language_changed_notify(&language_changed, 0, nullptr);
}

}  // namespace

// The catalogues' resources; also when the library's objects are linked
// into a program, where nothing else pulls them in.
static void register_catalogues() {
  static const bool done = [] {
    Q_INIT_RESOURCE(twainui_translations);
    return true;
  }();
  (void)done;
}

Manager::Manager(bool qt) : qt_(qt) {
  // With the private thread the Manager is made on the GUI thread; in a Qt
  // host it is moved there first and the start runs on_init through call().
  if (!qt_) on_init();
}

Manager::~Manager() {
  if (holds_language_notice_) release_language_notice();
  on_deleteMessageBoxUi();
  delete_own_windows();
  if (installed_) {
    QCoreApplication::removeTranslator(&own_catalogue_);
    QCoreApplication::removeTranslator(&qt_catalogue_);
  }
}

void Manager::call(std::function<void()> fn, bool wait) {
  if (wait && on_own_thread()) {
    fn();
    return;
  }
  if (!wait) {
    post(std::move(fn));
    return;
  }
  // The wait is on a standard mutex and condition, which the thread checker
  // sees (Qt's own blocking call is hidden from it). The request's last copy
  // signals the end, also when the GUI thread drops it unrun at its stop.
  struct handshake {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
  } shared;
  struct ender {
    explicit ender(handshake* shared) : h(shared) {}
    ender(const ender&) = delete;
    ender& operator=(const ender&) = delete;
    handshake* h;
    ~ender() {
      std::lock_guard<std::mutex> guard(h->lock);
      h->done = true;
      h->changed.notify_all();
    }
  };
  auto end = std::make_shared<ender>(&shared);
  post([fn = std::move(fn), end]() mutable { fn(); });
  end.reset();
  std::unique_lock<std::mutex> guard(shared.lock);
  shared.changed.wait(guard, [&shared] { return shared.done; });
}

void Manager::post(std::function<void()> fn) {
  twainui::closure_event::post(this, new twainui::closure_event(std::move(fn)));
}

void Manager::customEvent(QEvent* event) {
  twainui::closure_event::deliver(event);
}

bool Manager::on_own_thread() const { return QThread::currentThread() == thread(); }

void Manager::load_catalogues(int code_page) {
  register_catalogues();
  if (installed_) {
    QCoreApplication::removeTranslator(&own_catalogue_);
    QCoreApplication::removeTranslator(&qt_catalogue_);
  }
  code_page_ = code_page;
  if (code_page_ == code_page_english) {
    own_catalogue_.load(":/translation/TwainUI_zh_EN.qm");
    QCoreApplication::installTranslator(&own_catalogue_);
  } else {
    own_catalogue_.load(":/translation/TwainUI_zh_CN.qm");
    qt_catalogue_.load(":/translation/qtbase_zh_CN.qm");
    QCoreApplication::installTranslator(&own_catalogue_);
    QCoreApplication::installTranslator(&qt_catalogue_);
  }
  installed_ = true;
}

void Manager::on_init() {
  load_catalogues(lang_get_cur_code_page());
  if (!holds_language_notice_) hold_language_notice();
  holds_language_notice_ = true;
}

void Manager::on_languageChanged(int code_page) {
  // Installing a catalogue sends LanguageChange to every window, which
  // translates its texts again.
  if (code_page != code_page_) load_catalogues(code_page);
}

void Manager::on_createSettingUi(SANE_Handle device, host_window_handle parent, const sane_api_table& api,
                                 const std::string& name, bool with_scan) {
  kx_settingdialog* dialog;
  {
    std::lock_guard<std::mutex> guard(links().lock);
    dialog = links().setting;
  }
  if (!dialog) {
    gb::ref_ptr<gb::scanner_cfg> store = twainui::current_store();
    dialog = new kx_settingdialog(this, device, &api, with_scan, name.c_str(), store.get(), &setting_relay,
                                  twainui::parent_widget(parent));
    twainui::attach_to_host(dialog, parent);
    setting_made_ = dialog;
    std::lock_guard<std::mutex> guard(links().lock);
    links().setting = dialog;
  }
  dialog->setAttribute(Qt::WA_ShowModal);
  dialog->show();
}

void Manager::on_deleteSettingUi() {
  kx_settingdialog* dialog;
  {
    std::lock_guard<std::mutex> guard(links().lock);
    dialog = links().setting;
    links().setting = nullptr;
  }
  if (!dialog) return;
  dialog->detach();
  delete dialog;
}

void Manager::on_createProgressUi(host_window_handle parent) {
  Dialog_progress_ui* dialog;
  QWidget* setting;
  {
    std::lock_guard<std::mutex> guard(links().lock);
    dialog = links().progress;
    setting = links().setting;
  }
  if (!dialog) {
    progress_event_callback* notify;
    {
      std::lock_guard<std::mutex> guard(links().lock);
      notify = links().progress_notify;
    }
    // Over an open settings dialog, whatever the caller passed.
    dialog = new Dialog_progress_ui(this, &progress_relay, notify, setting ? setting : twainui::parent_widget(parent));
    twainui::attach_to_host(dialog, setting ? nullptr : parent);
    progress_made_ = dialog;
    std::lock_guard<std::mutex> guard(links().lock);
    links().progress = dialog;
  } else {
    dialog->restart();
  }
  const bool shown_before = dialog->isVisible();
  dialog->setAttribute(Qt::WA_ShowModal);
  dialog->show();
  if (shown_before) dialog->raise();
}

void Manager::on_createMessageBoxUi(const QString& text) {
  on_deleteMessageBoxUi();
  auto* box = new QMessageBox(QMessageBox::Critical, tr("Prompt"), text, QMessageBox::Ok, nullptr);
  box->setWindowFlags(Qt::WindowFlags(0x4001B));
  message_box_ = box;
  box->exec();
  // close_ui may have deleted it while it ran.
  delete message_box_.data();
}

void Manager::on_deleteProgressUi() {
  Dialog_progress_ui* dialog;
  {
    std::lock_guard<std::mutex> guard(links().lock);
    dialog = links().progress;
    links().progress = nullptr;
  }
  if (!dialog) return;
  dialog->detach();
  delete dialog;
}

void Manager::delete_own_windows() {
  Dialog_progress_ui* progress = nullptr;
  kx_settingdialog* setting = nullptr;
  {
    std::lock_guard<std::mutex> guard(links().lock);
    if (progress_made_ && links().progress == progress_made_.data()) std::swap(progress, links().progress);
    if (setting_made_ && links().setting == setting_made_.data()) std::swap(setting, links().setting);
  }
  if (progress) {
    progress->detach();
    delete progress;
  }
  if (setting) {
    setting->detach();
    delete setting;
  }
}

void Manager::on_deleteMessageBoxUi() { delete message_box_.data(); }
