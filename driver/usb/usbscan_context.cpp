// The back end's context: its device list, hot-plug callbacks and message thread.
#include "usbscan_context.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/scanner_log.h"
#include "usbscan_device.h"

namespace usbscan {

usbscan_context::usbscan_context(std::shared_ptr<provider> p) : provider_(std::move(p)) {
  // Without a udev daemon libusb may report hot-plug and deliver nothing;
  // KX_USB_HOTPLUG=poll makes the back end rescan every second instead.
  const char* mode = std::getenv("KX_USB_HOTPLUG");
  // Only the exact value "poll" forces polling; an unset variable or other text leaves the choice
  // to the provider's has_hotplug.
  polling_ = (mode && std::strcmp(mode, "poll") == 0) || !provider_->has_hotplug();
  // Started in the body, not the initializer list, because message_loop uses members that must all
  // be constructed first.
  message_thread_ = std::thread([this] { message_loop(); });
}

usbscan_context::~usbscan_context() { stop(); }

libusb_hotplug_callback_handle usbscan_context::register_callback(libusb_hotplug_callback_fn fn,
                                                                  void* user) {
  std::lock_guard<std::mutex> lock(list_lock_);
  callbacks_.push_back({fn, user});
  // The handle is the address of the list node. std::list keeps it stable while other records come
  // and go; a vector could move the records and break handles already given out.
  return reinterpret_cast<libusb_hotplug_callback_handle>(&callbacks_.back());
}

void usbscan_context::deregister_callback(libusb_hotplug_callback_handle handle) {
  std::lock_guard<std::mutex> lock(list_lock_);
  for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
    if (reinterpret_cast<libusb_hotplug_callback_handle>(&*it) == handle) {
      callbacks_.erase(it);
      return;
    }
  }
}

int usbscan_context::handle_events() {
  // run_ is never set back to true, so after stop the monitor cannot be started again.
  if (!run_) return 0;
  bool polling = polling_;
  if (!polling) {
    // Events are subscribed before the first rescan, so a device plugged in between the two is not
    // missed. If both report it, device_event discards the second arrival.
    int rc = provider_->start_events([this](const usb_device_info& info, bool arrived) {
      post(info, arrived);
    });
    if (rc != 0) {
      log_printf(LOG_LEVEL_WARNING, "hot-plug registration failed (%s), scanning every second\n",
              libusb_error_name(rc));
      polling = true;
    }
  }
  rescan();
  {
    std::lock_guard<std::mutex> lock(monitoring_lock_);
    monitoring_ = true;
  }
  monitoring_cv_.notify_all();
  auto next_scan = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  while (run_) {
    provider_->pump(run_);
    if (polling && run_ && std::chrono::steady_clock::now() >= next_scan) {
      rescan();
      // Counted from the previous deadline, not from now, so delays do not add up: a scan due at
      // 1000 ms that runs at 1300 ms is followed by one due at 2000 ms.
      next_scan += std::chrono::milliseconds(1000);
    }
  }
  // Stopped on this thread, so no provider callback runs while it stops.
  provider_->stop_events();
  return 0;
}

bool usbscan_context::wait_monitoring(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(monitoring_lock_);
  return monitoring_cv_.wait_for(lock, limit, [this] { return monitoring_; });
}

// Must not be called from a hot-plug callback: callbacks run under list_lock_, which is taken
// here, and the message thread would also join itself. A second call, as from the destructor after
// an explicit stop, finds nothing left to join or release.
void usbscan_context::stop() {
  run_ = false;
  provider_->interrupt_pump();
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    // Set under the queue lock, so the message thread cannot miss the wake-up between testing its
    // condition and going to sleep.
    queue_quit_ = true;
  }
  queue_cv_.notify_all();
  if (message_thread_.joinable()) message_thread_.join();
  std::vector<usbscan_device*> devices;
  {
    std::lock_guard<std::mutex> lock(list_lock_);
    // The list is emptied under the lock but released after it, so no device is destroyed while
    // list_lock_ is held.
    devices.swap(devices_);
  }
  for (auto* d : devices) d->unref();
}

void usbscan_context::post(const usb_device_info& info, bool arrived) {
  usbscan_device* dev = usbscan_device::create(provider_, info);
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    if (!queue_quit_) {
      queue_.emplace_back(dev, arrived);
      // The queue now owns the reference. If the queue has already quit, dev stays set and the
      // reference is dropped below.
      dev = nullptr;
    }
  }
  if (dev) {
    dev->unref();
    return;
  }
  queue_cv_.notify_one();
}

void usbscan_context::message_loop() {
  for (;;) {
    std::unique_lock<std::mutex> lock(queue_lock_);
    queue_cv_.wait(lock, [this] { return queue_quit_ || !queue_.empty(); });
    // Quitting wins over pending items: their references are released and their events are not
    // reported.
    if (queue_quit_) {
      for (auto& item : queue_) item.first->unref();
      queue_.clear();
      return;
    }
    auto item = queue_.front();
    queue_.pop_front();
    // Released before the callbacks run, so that post can keep queuing meanwhile.
    lock.unlock();
    device_event(item.first, item.second);
    item.first->unref();
  }
}

void usbscan_context::rescan() {
  std::vector<usb_device_info> now;
  // A failed enumeration keeps the previous scan; treating it as an empty list would report every
  // device as departed.
  if (provider_->enumerate(now) != 0) return;
  std::vector<usb_device_info> before;
  before.swap(previous_scan_);
  previous_scan_ = now;
  for (const auto& info : now) {
    bool seen = false;
    for (auto it = before.begin(); it != before.end(); ++it) {
      if (it->device_path == info.device_path) {
        // Matched entries are removed, so what remains in before has departed. With A and B before
        // and B and C now, C is reported as arrived and A as left.
        before.erase(it);
        seen = true;
        break;
      }
    }
    if (seen) continue;
    usbscan_device* dev = usbscan_device::create(provider_, info);
    device_event(dev, true);
    dev->unref();
  }
  for (const auto& info : before) {
    usbscan_device* dev = usbscan_device::create(provider_, info);
    device_event(dev, false);
    dev->unref();
  }
}

void usbscan_context::device_event(usbscan_device* dev, bool arrival) {
  // stop clears run_ before it takes this lock, so an update either ends before the list is
  // emptied or sees run_ false.
  std::lock_guard<std::mutex> lock(list_lock_);
  // After stop the list stays empty: a late scan must not refill it.
  if (!run_) return;
  const std::string key = device_key(dev->info().device_path);
  usbscan_device* listed = nullptr;
  for (auto* d : devices_) {
    if (device_key(d->info().device_path) == key) {
      listed = d;
      break;
    }
  }
  if (arrival) {
    if (!listed) {
      // The list takes its own reference; the caller still drops the one it holds.
      dev->ref();
      devices_.push_back(dev);
      notify_locked(dev, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    } else if (!listed->online()) {
      // Refreshed before it is marked online, so that nobody opens the device with the details of
      // its previous attachment.
      listed->refresh_from(*dev);
      listed->set_online(true);
      notify_locked(listed, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    } else {
      log_printf(LOG_LEVEL_DEBUG,
              "%s is already in device queue and received ARRIVE again, discard this event.\n",
              dev->info().device_path.c_str());
    }
    return;
  }
  if (!listed) {
    notify_locked(dev, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
  } else if (listed->online()) {
    // A departed device stays listed as offline, so its return revives the same object.
    listed->set_online(false);
    notify_locked(listed, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
  } else {
    log_printf(LOG_LEVEL_DEBUG, "%s is already offline and received LEAVE again, discard this event.\n",
            listed->info().device_path.c_str());
  }
}

// The caller holds list_lock_, so a callback must not register or deregister callbacks. It must
// take a reference to keep dev beyond the call, because an unlisted departing device is released
// right afterwards.
void usbscan_context::notify_locked(usbscan_device* dev, int event) {
  for (const auto& cb : callbacks_) cb.fn(this, dev, event, cb.user);
}

}  // namespace usbscan
