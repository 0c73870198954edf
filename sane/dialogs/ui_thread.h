// The window library's one UI thread: it owns the display connection and
// every window; other threads reach it only through queued jobs.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

class ui_thread {
 public:
  // Starts the thread once for the process; null when no display opens.
  static ui_thread* start();
  // The running thread, or null.
  static ui_thread* get();
  ~ui_thread();

  // Queues a job and returns; false when the thread is stopping.
  bool post(std::function<void()> job);
  // Queues a job and waits until it ran. The wait also ends when the UI
  // thread calls out of this library (the driver object or the data source
  // may be waiting for a lock the caller holds) or stops.
  void send(std::function<void()> job);
  // Runs fn on the UI thread as a call out of this library: senders waiting
  // just then go on without their answer.
  void call_out(const std::function<void()>& fn);
  // Set once the thread is asked to stop; modal loops end then.
  bool stopping();
  // Runs the queued jobs now (UI thread): nested loops of modal windows
  // call it, as FLTK does not wake a loop nested in its own wake-up.
  void run_queued() { drain(this); }
  bool on_thread() const { return std::this_thread::get_id() == id_; }

 private:
  ui_thread() = default;
  void run(std::promise<bool>* ready);
  static void drain(void* self);

  std::mutex lock_;  // the job queue and the wait states below
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool wake_pending_ = false;
  int calls_out_ = 0;
  bool stop_ = false;
  bool opened_ = false;  // written before start() returns
  std::thread thread_;
  std::thread::id id_;
};
