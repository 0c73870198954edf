// The UI thread: FLTK's lock model, with our own job queue drained from an
// awake callback so that nested loops of modal dialogs drain it too.
#include "ui_thread.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include "dialog_texts.h"

namespace {

std::unique_ptr<ui_thread>& instance() {
  static std::unique_ptr<ui_thread> running;
  return running;
}

}  // namespace

ui_thread* ui_thread::start() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::unique_ptr<ui_thread> made(new ui_thread);
    std::promise<bool> ready;
    std::future<bool> opened = ready.get_future();
    made->thread_ = std::thread(&ui_thread::run, made.get(), &ready);
    made->id_ = made->thread_.get_id();
    if (opened.get()) {
      instance() = std::move(made);
    } else {
      made->thread_.join();
    }
  });
  return instance().get();
}

ui_thread* ui_thread::get() { return instance().get(); }

ui_thread::~ui_thread() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  if (opened_) Fl::awake(static_cast<void*>(nullptr));
  if (thread_.joinable()) thread_.join();
}

void ui_thread::run(std::promise<bool>* ready) {
  // FLTK ends the process when it cannot open a display: open it here and
  // hand it over.
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    ready->set_value(false);
    return;
  }
  Fl::lock();
  fl_open_display(display);
  use_dialog_font();
  opened_ = true;
  ready->set_value(true);
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (stop_) break;
    }
    Fl::wait(1e20);
  }
  drain(this);
  while (Fl::first_window()) Fl::first_window()->hide();
  Fl::unlock();
}

bool ui_thread::stopping() {
  std::lock_guard<std::mutex> hold(lock_);
  return stop_;
}

bool ui_thread::post(std::function<void()> job) {
  bool wake;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (stop_) return false;
    jobs_.push_back(std::move(job));
    wake = !wake_pending_;
    wake_pending_ = true;
  }
  if (wake) Fl::awake(&ui_thread::drain, this);
  return true;
}

void ui_thread::send(std::function<void()> job) {
  if (on_thread()) {
    job();
    return;
  }
  auto done = std::make_shared<bool>(false);
  post([this, job = std::move(job), done] {
    job();
    {
      std::lock_guard<std::mutex> hold(lock_);
      *done = true;
    }
    changed_.notify_all();
  });
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [&] { return *done || calls_out_ > 0 || stop_; });
}

void ui_thread::call_out(const std::function<void()>& fn) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    ++calls_out_;
  }
  changed_.notify_all();
  fn();
  std::lock_guard<std::mutex> hold(lock_);
  --calls_out_;
}

void ui_thread::drain(void* self) {
  auto* thread = static_cast<ui_thread*>(self);
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard<std::mutex> hold(thread->lock_);
      if (thread->jobs_.empty()) {
        thread->wake_pending_ = false;
        return;
      }
      job = std::move(thread->jobs_.front());
      thread->jobs_.pop_front();
      // A job may run a modal loop: a job posted meanwhile wakes it, and
      // the loop's drain takes the queue on in order.
      thread->wake_pending_ = false;
    }
    job();
  }
}
