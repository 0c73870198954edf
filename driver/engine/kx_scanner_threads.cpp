// The USB and image-process threads of a scan, and its start and end notifications.
#include "engine/kx_scanner_object.h"

#include "driver_statuses.h"
#include "lang.h"
#include "platform/clock.h"
#include "platform/scanner_log.h"
#include "text_ids.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

namespace {

using std::chrono::milliseconds;

// How long a start waits for a stopped scan to end.
constexpr milliseconds stopped_scan_limit{60000};

std::string translated(const char* text) {
  const char* t = from_default_language(text, nullptr);
  return t ? std::string(t) : std::string();
}

// The end message of a scan; found false for a status outside the table.
std::string finish_message(int status, bool* found) {
  *found = true;
  switch (status) {
    case SCANNER_ERR_OK: return lang_text(text_id::scan_complete);
    case SCANNER_ERR_INSUFFICIENT_MEMORY: return lang_text(text_id::out_of_memory);
    case SCANNER_ERR_TIMEOUT: return lang_text(text_id::operation_timeout);
    case SCANNER_ERR_DEVICE_NOT_FOUND: return lang_text(text_id::device_not_found);
    case SCANNER_ERR_DEVICE_BUSY:
    case SCANNER_ERR_DEVICE_PC_BUSY: return lang_text(text_id::pc_busy);
    case SCANNER_ERR_DEVICE_SLEEPING: return lang_text(text_id::device_asleep);
    case SCANNER_ERR_DEVICE_COUNT_MODE: return lang_text(text_id::counting_mode_finished);
    case SCANNER_ERR_DEVICE_STOPPED: return lang_text(text_id::scan_complete);
    case SCANNER_ERR_DEVICE_COVER_OPENNED: return lang_text(text_id::close_cover);
    case SCANNER_ERR_DEVICE_NO_PAPER: return lang_text(text_id::no_paper);
    case SCANNER_ERR_DEVICE_FEEDING_PAPER: return lang_text(text_id::feed_failed);
    case SCANNER_ERR_DEVICE_DOUBLE_FEEDING: return lang_text(text_id::double_feed);
    case SCANNER_ERR_DEVICE_PAPER_JAMMED: return lang_text(text_id::paper_jam);
    case SCANNER_ERR_DEVICE_STAPLE_ON: return lang_text(text_id::staple_found);
    case SCANNER_ERR_DEVICE_PAPER_SKEW: return lang_text(text_id::paper_skewed);
    case SCANNER_ERR_DEVICE_SIZE_CHECK: return lang_text(text_id::size_check_failed);
    case SCANNER_ERR_DEVICE_DOGEAR: return lang_text(text_id::dog_eared);
    case SCANNER_ERR_DEVICE_NO_IMAGE: return lang_text(text_id::no_image);
    case SCANNER_ERR_DEVICE_SCANN_ERROR: return lang_text(text_id::scan_failed);
    case status_calibration_done: return lang_text(text_id::calibration_finished);
    case status_distortion_failed: return lang_text(text_id::distortion_test_failed);
    case SCANNER_ERR_DEVICE_MAYBE_IS_HOLE: return translated("疑是纸张有较大孔洞");
    case SCANNER_ERR_DEVICE_DEVS_BOOTING: return translated("请稍等-设备正在准备中");
    default:
      *found = false;
      return std::string();
  }
}

}  // namespace

void kx_scanner::usb_thread_main(kx_scanner* self, std::shared_ptr<std::atomic<bool>> run) {
  self->thread_handle_usb(run);
}

void kx_scanner::image_thread_main(kx_scanner* self, std::shared_ptr<std::atomic<bool>> run) {
  // After a callback that closed the object only `run` may be touched.
  while (*run) {
    if (!self->raw_images_.size()) {
      self->image_waiting_ = true;
      self->image_wake_.wait();
      self->image_waiting_ = false;
      self->image_wake_pending_ = false;
      if (!*run) break;
    }
    std::shared_ptr<void> hold = self->hold_scan();
    self->thread_handle_image_process(run);
    hold.reset();
  }
}

void kx_scanner::thread_handle_usb(const std::shared_ptr<std::atomic<bool>>& run) {
  int wakes = 0;
  log_printf(LOG_LEVEL_DEBUG, "[thread_handle_usb 'START' !!!]:[%d]\n", 0);
  while (*run) {
    ++wakes;
    log_printf(LOG_LEVEL_DEBUG, "[thread_handle_usb 'WAIT' !!!]:[%d]\n", wakes);
    usb_waiting_ = true;
    usb_wake_.wait();
    usb_waiting_ = false;
    usb_wake_pending_ = false;
    log_printf(LOG_LEVEL_DEBUG, "[thread_handle_usb 'NOTIFY' !!!]:[%d]\n", wakes);
    if (!*run) break;

    {
      std::unique_lock<std::mutex> lock(holder_lock_);
      if (scan_holder_) {
        holder_gone_.wait_for(lock, kx::clock::scaled(milliseconds(3000)),
                              [&] { return !scan_holder_ || !*run; });
        if (scan_holder_) {
          log_printf(LOG_LEVEL_FATAL, "[thread_handle_usb image process is still running!]:[%d]\n",
                     wakes);
          continue;
        }
      }
    }
    if (!*run) break;

    auto* holder = new scan_holder(this, nullptr, nullptr, nullptr);
    notify_scan_started();
    {
      std::lock_guard<std::mutex> lock(holder_lock_);
      scan_holder_ = holder;
    }
    raw_img_cnt_ = 0;
    thread_handle_usb_read();

    // The last hold may end the scan, and the end event's callback may close
    // and delete this object: nothing of it is touched after.
    release_scan_hold(holder);
    log_printf(LOG_LEVEL_DEBUG, "[thread_handle_usb_read 'GET IMAGE END'!!!]:[%d]\n", wakes);
  }
  log_printf(LOG_LEVEL_DEBUG, "[thread_handle_usb EXIT !!!]:[%d]\n", wakes);
}

void kx_scanner::thread_handle_image_process(const std::shared_ptr<std::atomic<bool>>& run) {
  int taken = 0;
  while (*run) {
    if (raw_images_.size() == 0) {
      if (!usb_thread_waiting()) {
        raw_images_.wait(milliseconds(30));
        continue;
      }
      log_printf(LOG_LEVEL_DEBUG, "[thread_handle_image_process 'break thread!!!'] Total pic %d.\n",
                 taken);
      break;
    }

    raw_image_queue::entry e;
    if (!raw_images_.take(&e)) continue;  // emptied by a start or reset meanwhile
    wake_memory_wait();
    ++taken;
    log_printf(LOG_LEVEL_DEBUG, "\n");
    log_printf(LOG_LEVEL_DEBUG, "[thread_handle_image_process] Total from the queue:[%d].\n", taken);

    if (!e.buffer || !e.buffer->reload()) {
      log_printf(LOG_LEVEL_FATAL, "[thread_handle_image_process]:Reload USB data '%s' failed!\n",
                 e.buffer ? e.buffer->file().c_str() : "");
      continue;
    }

    {
      std::lock_guard<std::recursive_mutex> lock(image_processor_lock_);
      if (!img_prc_) img_prc_ = create_image_processor(model_, isx86_Advan_);
      if (!img_prc_) {
        log_printf(LOG_LEVEL_FATAL,
                   "[thread_handle_image_process]:Get Image Process is NULL  pid is %d.\n", model_);
        img_prc_status_ = SCANNER_ERR_INSUFFICIENT_MEMORY;
        stop();
        raw_images_.clear();
        break;
      }
    }

    try {
      process_raw_image(e.buffer, e.id);
    } catch (const std::exception& ex) {
      if (distortion_test_.exchange(false))
        img_prc_status_ = status_distortion_failed;
      else
        img_prc_status_ = SCANNER_ERR_INSUFFICIENT_MEMORY;
      log_printf(LOG_LEVEL_FATAL, "[thread_handle_image_process]:is opencv Fatal and stop scanner: %s\n",
                 ex.what());
      stop();
      // The scan ends here: images behind the failed one are not processed.
      raw_images_.clear();
      break;
    } catch (...) {
      log_printf(LOG_LEVEL_FATAL,
                 "[thread_handle_image_process]:stop scanner!!! Insufficient memory when proecss "
                 "image with %d bytes.\n",
                 static_cast<int>(e.bytes));
      img_prc_status_ = SCANNER_ERR_INSUFFICIENT_MEMORY;
      stop();
    }
  }
  log_printf(LOG_LEVEL_DEBUG, "[thread_handle_image_process 'EXIT !!!']\n");
}

std::shared_ptr<void> kx_scanner::hold_scan() {
  std::lock_guard<std::mutex> lock(holder_lock_);
  if (!scan_holder_) return nullptr;
  scan_holder_->add_ref();
  scan_holder* holder = scan_holder_;
  return std::shared_ptr<void>(holder, [this](void* h) {
    release_scan_hold(static_cast<scan_holder*>(h));
  });
}

void kx_scanner::release_scan_hold(scan_holder* holder) {
  bool last;
  {
    // Dropping the count to 0 and forgetting the holder happen together, so
    // nobody can take a hold on a holder that is going.
    std::lock_guard<std::mutex> lock(holder_lock_);
    last = holder->release() == 0;
    if (last) scan_holder_ = nullptr;
  }
  if (!last) return;
  holder_gone_.notify_all();
  notify_scan_finished();
}

void kx_scanner::notify_scan_started() {
  img_prc_status_ = 0;
  final_img_cnt_ = 0;
  {
    std::lock_guard<std::mutex> lock(scan_status_lock_);
    status_ = SCANNER_ERR_OK;
    scan_open_ = true;
  }
  const std::string text = lang_text(text_id::scanning);
  std::vector<char> data(text.begin(), text.end());
  data.push_back('\0');
  unsigned len = 0;
  send_event(SCANNER_EVENT_WORKING, data.data(), &len);
  log_printf(LOG_LEVEL_DEBUG, "scanning ...\n");
}

void kx_scanner::notify_scan_finished() {
  // A processing failure must not end as a plain "stopped", which ends with
  // the text of success. The final status is taken under the same lock as a
  // stop's status, so a late stop cannot change it after this.
  int status;
  {
    std::lock_guard<std::mutex> lock(scan_status_lock_);
    status = status_;
    const int processing = img_prc_status_;
    if (status == SCANNER_ERR_OK || (status == SCANNER_ERR_DEVICE_STOPPED && processing)) {
      status = processing;
      status_ = status;
    }
    scan_open_ = false;
  }
  bool found = false;
  std::string message = finish_message(status, &found);
  if (!found) message = lang_text(user_cancel_ ? text_id::scan_cancelled : text_id::scan_complete);

  const char* description = kx_scanner_err_description(status);
  if (testing_one_paper_)
    log_printf(LOG_LEVEL_DEBUG,
               "scanning mode: finished testing ONE paper, restore to normal scanning.\n");
  else
    log_printf(LOG_LEVEL_DEBUG, "EXIT All Thread--->Total picture: [%d]  and scanner status [%s].\n",
               final_img_cnt_.load(), description);
  log_printf(LOG_LEVEL_DEBUG, "----------Main End scan status----------%s:\n", description);
  testing_one_paper_ = false;

  // The callback may close and delete this object: it comes last.
  std::vector<char> data(message.begin(), message.end());
  data.push_back('\0');
  unsigned len = static_cast<unsigned>(status);
  send_event(SCANNER_EVENT_SCAN_FINISHED, data.data(), &len);
}

void kx_scanner::wake_usb_thread() {
  usb_wake_pending_ = true;
  usb_wake_.notify();
}

void kx_scanner::clear_queues() {
  raw_images_.clear();
  final_images_.clear();
  wake_memory_wait();
}

int kx_scanner::wait_prev_scan_images(bool& busy) {
  if (user_cancel_) {
    // A stopped scan may still be ending: it ends first, and nothing of it
    // reaches the new scan (the start empties the queues after this).
    const auto limit = kx::clock::deadline_after(stopped_scan_limit);
    while (!(usb_thread_waiting() && image_thread_waiting()) && *run_ && kx::clock::now() < limit)
      std::this_thread::sleep_for(milliseconds(3));
    final_img_cnt_ = 0;
    busy = false;
    return SCANNER_ERR_OK;
  }
  busy = !async_;
  if (async_) return SCANNER_ERR_OK;

  while (final_images_.size() == 0 && !(usb_thread_waiting() && image_thread_waiting()) && *run_)
    std::this_thread::sleep_for(milliseconds(3));
  if (final_images_.size()) return SCANNER_ERR_OK;

  if (final_img_cnt_ != 0) {
    final_img_cnt_ = 0;
    if (!user_cancel_) {
      const int status = status_;
      return status ? status : SCANNER_ERR_DEVICE_NO_PAPER;
    }
  }
  busy = false;
  return SCANNER_ERR_OK;
}

int kx_scanner::wait_usb_thread_idle(int status) {
  if (async_) return status;
  while (image_thread_waiting() && !usb_thread_waiting() && *run_)
    std::this_thread::sleep_for(milliseconds(10));
  // A short scan may have ended already, within the family's pause after its
  // start command: its pages go out first and the start after them tells
  // how it ended, as when the start sees them coming.
  if (usb_thread_waiting() && image_thread_waiting() && final_images_.size() == 0)
    return static_cast<int>(status_);
  return status;
}
