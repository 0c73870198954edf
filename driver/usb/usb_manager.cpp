// The driver process's USB context: the back end, hot-plug events and opening devices.
#include "usb_manager.h"

#include <cstdio>

#include "kx_scanner.h"
#include "platform/ref_holder.h"
#include "platform/scanner_log.h"
#include "usb_io.h"
#include "usbscan_context.h"

using namespace usbscan;

namespace {
std::mutex instance_lock;
usb_manager* the_instance = nullptr;

// Stands in for a missing handler, so handler_ is never null and notify_usb_event can call it
// unchecked.
void no_handler(int, libusb_device*, int, int, void*) {}

std::string hex_address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}
}  // namespace

// Construction happens under the lock, so threads racing for the first use get the same object.
// After clear(), the next call builds a new one.
usb_manager* usb_manager::instance() {
  std::lock_guard<std::mutex> lock(instance_lock);
  if (!the_instance) the_instance = new usb_manager();
  return the_instance;
}

// Pointers from instance() are invalid afterwards. It must not be called from an event handler:
// the destructor joins the threads that run handlers, and a thread cannot join itself.
void usb_manager::clear() {
  usb_manager* gone = nullptr;
  {
    std::lock_guard<std::mutex> lock(instance_lock);
    gone = the_instance;
    the_instance = nullptr;
  }
  // Deleted outside the lock, since a handler calling instance() while its thread is being joined
  // would otherwise wait forever.
  delete gone;
}

usb_manager::usb_manager() : handler_(&no_handler), created_(std::chrono::steady_clock::now()) {
  wake_.set_name("Waiting PNP");
  int rc = libusb_init(&ctx_);
  log_printf(LOG_LEVEL_DEBUG, "usb_manager(%s) libusb_init(%s) = %s, context = %s\n",
             hex_address(this).c_str(), hex_address(&ctx_).c_str(), libusb_error_name(rc),
             hex_address(ctx_).c_str());
  if (rc != 0) {
    init_error_ = SCANNER_ERR_USB_INIT_FAILED;
    log_printf(LOG_LEVEL_FATAL, "USB back end failed to start: %s (%s)\n",
               kx_scanner_err_name(SCANNER_ERR_USB_INIT_FAILED), libusb_error_name(rc));
  } else {
    std::vector<usb_device_info> present;
    ctx_->backend()->enumerate(present);
    log_printf(LOG_LEVEL_FATAL, "USB back end: %s, %u devices\n", backend_name(ctx_).c_str(),
               unsigned(present.size()));
  }
  // Started last, when the members it uses are ready, and also when the back end failed, so the
  // destructor can join it without a check.
  pnp_thread_ = std::thread([this] { pnp_loop(); });
}

usb_manager::~usb_manager() {
  // Cleared before the wake-up: in the other order pnp_loop could wake, still see run_ set and go
  // back to waiting.
  run_ = false;
  wake_.notify();
  if (ctx_) ctx_->stop();
  if (registered_) libusb_hotplug_deregister_callback(ctx_, hotplug_handle_);
  if (monitor_thread_.joinable()) monitor_thread_.join();
  {
    // Set under the lock, so a waiter in register_hotplug cannot miss it between testing its
    // condition and falling asleep. From here on on_usb_event drops events instead of queueing
    // them.
    std::lock_guard<std::mutex> lock(queue_lock_);
    queue_quit_ = true;
  }
  queue_cv_.notify_all();
  handled_cv_.notify_all();
  pnp_thread_.join();
  libusb_exit(ctx_);
  log_printf(LOG_LEVEL_DEBUG, "usb_manager(%s) destroying and free context(%s)\n",
             hex_address(this).c_str(), hex_address(ctx_).c_str());
  for (auto& e : queue_) libusb_unref_device(e.dev);
  queue_.clear();
}

// Later calls only swap the handler once the callback and the monitor thread exist. A null handler
// turns reporting off.
void usb_manager::register_hotplug(usb_event_handler handler, void* user_data) {
  {
    std::lock_guard<std::mutex> lock(handler_lock_);
    handler_ = handler ? handler : &no_handler;
    user_ = user_data;
  }
  if (!ctx_) return;
  if (!registered_)
    registered_ = libusb_hotplug_register_callback(ctx_, &usb_manager::on_usb_event, this,
                                                   &hotplug_handle_) == 0;
  if (!monitor_thread_.joinable()) {
    monitor_thread_ = std::thread([this] { monitor_loop(); });
    // As libusb enumerates at registration: the devices already plugged in
    // reach the handler before this returns, so a front end that lists the
    // devices right after start-up finds them on a busy machine too. On a
    // slow start those reports come after the first second and go through
    // the PnP thread: they are waited for as well. The limit keeps a back
    // end that never answers from holding up the start.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    ctx_->wait_monitoring(std::chrono::seconds(5));
    std::unique_lock<std::mutex> lock(queue_lock_);
    // The deadline was fixed before the first wait, so both share the five seconds. Testing
    // unhandled_ rather than an empty queue also covers the event whose handler is still running.
    handled_cv_.wait_until(lock, limit, [this] { return unhandled_ == 0 || queue_quit_; });
  }
}

// Takes a reference that travels with the event. Within the first second after construction the
// handler runs directly on the calling thread; an event at 1.2 seconds is queued for the PnP
// thread.
int usb_manager::on_usb_event(libusb_context* ctx, libusb_device* dev, int event, void* user) {
  auto* self = static_cast<usb_manager*>(user);
  usb_event e;
  e.ctx = ctx;
  e.dev = libusb_ref_device(dev);
  e.code = event;
  e.reported = std::chrono::steady_clock::now();
  if (e.reported - self->created_ <= std::chrono::milliseconds(1000)) {
    self->notify_usb_event(e);
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(self->queue_lock_);
    if (self->queue_quit_) {
      libusb_unref_device(e.dev);
      return 0;
    }
    self->queue_.push_back(e);
    ++self->unhandled_;
  }
  self->queue_cv_.notify_all();
  self->wake_.notify();
  return 0;
}

// Uses up the event's reference and clears e.dev, so the event must not be passed on afterwards.
// Codes other than arrival and departure are logged and not forwarded.
void usb_manager::notify_usb_event(usb_event& e) {
  libusb_device_descriptor desc;
  libusb_get_device_descriptor(e.dev, &desc);
  char name[32];
  const char* event_name = e.code == USB_EVENT_DEVICE_ARRIVED ? "USB_EVENT_DEVICE_ARRIVED"
                           : e.code == USB_EVENT_DEVICE_LEFT  ? "USB_EVENT_DEVICE_LEFT"
                                                              : nullptr;
  if (!event_name) {
    std::snprintf(name, sizeof name, "0x%x", unsigned(e.code));
    event_name = name;
  }
  log_printf(LOG_LEVEL_DEBUG, "USB%u.%x of pid:vid(%x:%x) event(%s) received.\n",
             unsigned(desc.bcdUSB >> 8), unsigned((desc.bcdUSB & 0xF0) >> 4), desc.idProduct,
             desc.idVendor, event_name);
  if (e.code == USB_EVENT_DEVICE_ARRIVED || e.code == USB_EVENT_DEVICE_LEFT) {
    usb_event_handler handler;
    void* user;
    {
      // Copied under the lock but called outside it, so a slow handler does not block
      // register_hotplug. A replaced handler may therefore still be running when that call
      // returns.
      std::lock_guard<std::mutex> lock(handler_lock_);
      handler = handler_;
      user = user_;
    }
    handler(e.code, e.dev, desc.idVendor, desc.idProduct, user);
  }
  libusb_unref_device(e.dev);
  e.dev = nullptr;
}

void usb_manager::pnp_loop() {
  while (run_) {
    wake_.wait();
    if (!run_) break;
    // Empties the queue on each wake-up, since several events may have come in by then.
    for (;;) {
      usb_event e;
      {
        std::unique_lock<std::mutex> lock(queue_lock_);
        if (queue_.empty() || !run_) break;
        e = queue_.front();
        queue_.pop_front();
      }
      // Gives a fresh arrival time to settle: one reported 10 ms ago waits a further 50 ms, one 80
      // ms old goes out at once. Departures do not wait.
      if (e.code == USB_EVENT_DEVICE_ARRIVED &&
          std::chrono::steady_clock::now() - e.reported < std::chrono::milliseconds(50))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      notify_usb_event(e);
      {
        // Counted down after the handler returns, not when the event leaves the queue, because
        // register_hotplug waits for finished reports.
        std::lock_guard<std::mutex> lock(queue_lock_);
        --unhandled_;
      }
      handled_cv_.notify_all();
    }
  }
}

void usb_manager::monitor_loop() {
  while (run_) {
    libusb_handle_events(ctx_);
    // The pause keeps the loop from spinning when the back end returns at once; it is skipped on
    // shutdown.
    if (run_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// On success *out carries one reference, which the caller ends with release(). On failure *out is
// not written.
int usb_manager::open(libusb_device* device, usb_io** out, std::string* error_text) {
  if (!out) return SCANNER_ERR_INVALID_PARAMETER;
  libusb_device_descriptor desc;
  if (!device || libusb_get_device_descriptor(device, &desc) != 0)
    return SCANNER_ERR_DEVICE_NOT_FOUND;
  // The object starts with count 1, and the holder takes over that reference without adding
  // another.
  auto io = ref_holder<usb_io>::adopt(new usb_io(ctx_, device, desc));
  io->open();
  if (io->is_open()) {
    *out = io.detach();
    return 0;
  }
  // Status and text are read before the reset gives up the reference and with it the object.
  int status = io->last_error();
  if (error_text) *error_text = io->error_text();
  io.reset();
  log_printf(LOG_LEVEL_DEBUG, "Open %04x:%04x failed: %s\n", desc.idVendor, desc.idProduct,
             kx_scanner_err_name(status));
  return status;
}
