// The scan progress window: its states, the automatic close and the delayed
// close report.
#include "dialog_progress_ui.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include <chrono>

#include "gui_host.h"
#include "caller_links.h"

namespace {

// Follows a scan from its first status to its end and then closes the window, by button or by
// timer. The three signals are queued, so their slots change the widgets on the GUI thread only.
// Closing hands a delayed report to another thread, which shares the gate but not the window and
// so may outlive it. Once detach has set the gate's flag, Cancel Scan reports nothing and a
// waiting close report is dropped.
constexpr int auto_close_ms = 1000;
constexpr auto close_report_delay = std::chrono::milliseconds(500);
constexpr int status_user_canceled = 0x101;

}  // namespace

// A window that has shown no end is left alone, be it a fresh one or one whose scan still runs.
void Dialog_progress_ui::restart() {
  // Within the automatic close's second the last scan's end is still due.
  if (!ended_ || close_timer_.isActive()) return;
  ended_ = false;
  received_ = 0;
  // A negative total keeps changeEvent from writing the old total again.
  total_ = -1;
  ui_.pbtn_cancelScan->hide();
  ui_.pbtn_close->hide();
  ui_.label_imgRecived->hide();
  ui_.lineEdit_imgRecived->hide();
  ui_.label_totalImgRecived->hide();
  ui_.lineEdit_imgRecived->setText("0");
  set_status("start scanning", tr("start scanning"));
}

Dialog_progress_ui::Dialog_progress_ui(Manager* manager, ui_result_callback relay, progress_event_callback* notify,
                                       QWidget* parent)
    : QDialog(parent), manager_(manager), relay_(std::move(relay)), gate_(std::make_shared<report_gate>()) {
  ui_.setupUi(this);
  setWindowFlags(Qt::WindowFlags(0x4001B));
  ui_.pbtn_cancelScan->hide();
  ui_.pbtn_close->hide();
  set_status("start scanning", tr("start scanning"));
  ui_.label_imgRecived->hide();
  ui_.lineEdit_imgRecived->hide();
  ui_.label_totalImgRecived->hide();
  ui_.lineEdit_imgRecived->setText("0");
  if (notify) *notify = &progress_ui_event;
  // Being a member, the timer is destroyed before the base class deletes its children and leaves
  // the parent's list then, so it is not deleted twice.
  close_timer_.setParent(this);
  close_timer_.setSingleShot(true);
  // Queued slots run in the order of posting, so images a thread emits before its scan_finish are
  // counted in the total.
  connect(this, &Dialog_progress_ui::scan_status, this, &Dialog_progress_ui::on_scan_status, Qt::QueuedConnection);
  connect(this, &Dialog_progress_ui::scan_finish, this, &Dialog_progress_ui::on_scan_finish, Qt::QueuedConnection);
  connect(this, &Dialog_progress_ui::image_recived, this, &Dialog_progress_ui::on_image_recived,
          Qt::QueuedConnection);
}

Dialog_progress_ui::~Dialog_progress_ui() {
  // First, before anything of the window goes: no thread may find it now.
  {
    std::lock_guard<std::mutex> guard(links().lock);
    // The link is cleared only if it still names this window; another one registered since then
    // stays.
    if (links().progress == this) links().progress = nullptr;
  }
  // A pending close report still comes unless the owner detached us.
}

void Dialog_progress_ui::detach() {
  std::lock_guard<std::mutex> guard(gate_->lock);
  // Set under the lock, so a report thread cannot miss the wake-up between testing the flag and
  // starting to wait.
  gate_->detached = true;
  gate_->changed.notify_all();
}

void Dialog_progress_ui::set_status(const char* source, const QString& shown) {
  // Only the pointer is kept, so source must be a string literal or live as long; null marks a
  // text that is not translated again.
  status_source_ = source;
  ui_.label->setText(shown);
}

void Dialog_progress_ui::show_total() {
  ui_.label_totalImgRecived->setText(tr("Total scanned images: %1").arg(total_));
}

void Dialog_progress_ui::on_scan_status(const QString& text, bool scanning) {
  if (scanning) ended_ = false;
  ui_.label_imgRecived->setVisible(scanning);
  ui_.lineEdit_imgRecived->setVisible(scanning);
  ui_.pbtn_cancelScan->setVisible(scanning);
  ui_.pbtn_close->setVisible(!scanning);
  // Our own text follows a change of language; the driver's stays as given.
  if (text.isEmpty()) {
    set_status("Start scan...", tr("Start scan..."));
  } else {
    set_status(nullptr, text);
  }
}

void Dialog_progress_ui::on_image_recived() {
  ++received_;
  ui_.lineEdit_imgRecived->setText(QString::number(received_));
}

void Dialog_progress_ui::on_scan_finish(int flag, const QString& text) {
  ui_.label_imgRecived->hide();
  ui_.lineEdit_imgRecived->hide();
  ui_.pbtn_cancelScan->hide();
  ui_.pbtn_close->show();
  if (text.isEmpty()) {
    set_status("Scan completed", tr("Scan completed"));
  } else {
    set_status(nullptr, text);
  }
  // The count moves to the total and starts over: after 12 images total_ is 12 and received_ is 0.
  total_ = received_;
  show_total();
  ui_.label_totalImgRecived->show();
  received_ = 0;
  ended_ = true;
  // With any other flag the window stays open, so the text can be read until the user closes it.
  if (flag == 0 || flag == status_user_canceled) {
    close_timer_.start(auto_close_ms);
    // The unique connection keeps a second end before the close from adding a second call.
    connect(&close_timer_, &QTimer::timeout, this, &Dialog_progress_ui::on_pbtn_close_clicked,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
  }
}

void Dialog_progress_ui::on_pbtn_cancelScan_clicked() {
  bool detached;
  {
    std::lock_guard<std::mutex> guard(gate_->lock);
    detached = gate_->detached;
  }
  // Called without the lock, so a relay that calls detach does not deadlock.
  if (!detached && relay_) relay_(UI_RESULT_CANCEL_SCAN);
  ui_.pbtn_cancelScan->hide();
  set_status("stop scanning", tr("stop scanning"));
}

void Dialog_progress_ui::on_pbtn_close_clicked() {
  // Pressing Close within the automatic close's second must not let the timer report again later.
  disconnect(&close_timer_, &QTimer::timeout, this, &Dialog_progress_ui::on_pbtn_close_clicked);
  close_timer_.stop();
  bool detached;
  {
    std::lock_guard<std::mutex> guard(gate_->lock);
    detached = gate_->detached;
  }
  if (!detached) {
    twainui::run_report_thread([gate = gate_, relay = relay_] {
      {
        std::unique_lock<std::mutex> guard(gate->lock);
        // True as soon as detach is called, which drops the report; false once the delay has
        // passed with the owner still there.
        if (gate->changed.wait_for(guard, close_report_delay, [&gate] { return gate->detached; })) return;
      }
      if (relay) relay(UI_RESULT_CLOSE_INDICATOR);
    });
  }
  // close() calls closeEvent before it returns, so the flag is needed only around this call.
  closing_ = true;
  close();
  closing_ = false;
}

void Dialog_progress_ui::closeEvent(QCloseEvent* event) {
  // Only our own close goes through; the title bar's close does nothing.
  if (!closing_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void Dialog_progress_ui::keyPressEvent(QKeyEvent* event) {
  // Escape must not close the window, nor any other key act on it.
  event->accept();
}

void Dialog_progress_ui::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    // Saved first, because retranslateUi may overwrite the label with the form's own text.
    const QString status = ui_.label->text();
    ui_.retranslateUi(this);
    ui_.label->setText(status_source_ ? tr(status_source_) : status);
    if (total_ >= 0) show_total();
  }
  QDialog::changeEvent(event);
}
