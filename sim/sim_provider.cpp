// The back-end provider over the emulator, handed to the driver through
// kxsim_make_provider() when KX_USB_BACKEND=sim.
#include <condition_variable>
#include <deque>
#include <mutex>

#include "device_locks.h"
#include "sim_device.h"
#include "world.h"

namespace kxsim {

namespace {

// Adapts the emulated world to the provider interface that the driver uses. Opening or locking a
// device looks it up by path; the handle then keeps the shared device and the generation it was
// opened on, and passes both into each transfer. Plug notices come in through deliver(), wait in a
// queue and reach the sink from pump(), on the pumping thread. One mutex guards the sink, the
// queue and the interrupt flag, and a condition variable wakes the pump.
class sim_handle final : public usbscan::device_handle {
 public:
  sim_handle(std::shared_ptr<sim_device> dev, uint64_t gen) : dev_(std::move(dev)), gen_(gen) {}
  int control(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length, unsigned timeout_ms) override {
    return dev_->control(gen_, type, request, value, index, data, length, timeout_ms);
  }
  int bulk(uint8_t ep, uint8_t* data, int length, int* transferred,
           unsigned timeout_ms) override {
    return dev_->transfer(gen_, transfer_kind::bulk, ep, data, length, transferred, timeout_ms);
  }
  int interrupt(uint8_t ep, uint8_t* data, int length, int* transferred,
                unsigned timeout_ms) override {
    return dev_->transfer(gen_, transfer_kind::interrupt, ep, data, length, transferred,
                          timeout_ms);
  }
  // Each transfer carries its own time-out.
  void set_timeout(unsigned) override {}

 private:
  std::shared_ptr<sim_device> dev_;
  uint64_t gen_;
};

class sim_provider final : public usbscan::provider, public event_listener {
 public:
  // The world is given a plain pointer to this object, which is why the destructor has to take it
  // off the list while the world still exists.
  sim_provider() { world::get().add_listener(this); }
  // Its listener list went with an ended world.
  ~sim_provider() override {
    if (!world::ended()) world::get().remove_listener(this);
  }

  std::string name() const override { return "SIMULATED"; }

  int enumerate(std::vector<usbscan::usb_device_info>& out) override {
    out = world::get().present();
    return 0;
  }

  bool has_hotplug() const override { return world::get().hotplug(); }

  int start_events(event_sink sink) override {
    std::lock_guard<std::mutex> lock(lock_);
    sink_ = std::move(sink);
    return 0;
  }

  void stop_events() override {
    std::lock_guard<std::mutex> lock(lock_);
    sink_ = nullptr;
    // Notices still queued go with the sink, so a later start_events() does not begin with old
    // ones.
    events_.clear();
  }

  // Notifications reach the sink on the pumping thread, as libusb delivers
  // them inside its event handling.
  void pump(const std::atomic<bool>& run) override {
    std::unique_lock<std::mutex> lock(lock_);
    // A change of `run` alone wakes nobody here, so without interrupt_pump() it is noticed when
    // the 100 ms run out.
    cv_.wait_for(lock, std::chrono::milliseconds(100),
                 [&] { return !events_.empty() || interrupted_ || !run; });
    // One interrupt ends one wait. An interrupt that came before the wait began is kept in the
    // flag and makes the wait return at once.
    interrupted_ = false;
    // The sink is tested again on each round, because stop_events() may have run while the lock
    // was released for the previous call.
    while (!events_.empty() && sink_) {
      auto e = events_.front();
      events_.pop_front();
      // The copy keeps the function alive during the unlocked call, even if stop_events() clears
      // the member meanwhile.
      event_sink sink = sink_;
      // Calling the sink without the lock lets it call back into this provider, and lets deliver()
      // queue more notices in the meantime.
      lock.unlock();
      sink(e.first, e.second);
      lock.lock();
    }
  }

  void interrupt_pump() override {
    {
      // Setting the flag under the lock keeps the wake-up from falling between the pump's test of
      // its condition and its sleep.
      std::lock_guard<std::mutex> lock(lock_);
      interrupted_ = true;
    }
    cv_.notify_all();
  }

  int read_descriptors(const usbscan::usb_device_info& info,
                       usbscan::raw_descriptors& out) override {
    auto dev = world::get().find_path(info.device_path);
    if (!dev) return usbscan::LIBUSB_ERROR_NO_DEVICE;
    out = dev->descriptors();
    return 0;
  }

  int open(const usbscan::usb_device_info& info,
           std::unique_ptr<usbscan::device_handle>& out) override {
    auto dev = world::get().find_path(info.device_path);
    if (!dev) return usbscan::LIBUSB_ERROR_NO_DEVICE;
    uint64_t gen = 0;
    // The device fills in the generation of its present attachment. On an error `out` is left as
    // the caller passed it.
    int rc = dev->open(gen);
    if (rc != 0) return rc;
    out = std::make_unique<sim_handle>(std::move(dev), gen);
    return 0;
  }

  int lock(const usbscan::usb_device_info& info, std::unique_ptr<usbscan::device_lock>& out,
           std::string& holder, std::string& where) override {
    auto dev = world::get().find_path(info.device_path);
    if (!dev) return usbscan::LIBUSB_ERROR_NO_DEVICE;
    return lock_emulated_device(dev->info(), dev->spec().serial, out, holder, where);
  }

  void deliver(const usbscan::usb_device_info& info, bool arrived) override {
    {
      std::lock_guard<std::mutex> lock(lock_);
      // Without a sink the notice is dropped rather than kept for a later start_events().
      if (!sink_) return;
      events_.emplace_back(info, arrived);
    }
    cv_.notify_all();
  }

 private:
  std::mutex lock_;  // sink and inbox
  std::condition_variable cv_;
  event_sink sink_;
  std::deque<std::pair<usbscan::usb_device_info, bool>> events_;
  bool interrupted_ = false;
};

}  // namespace

}  // namespace kxsim

// The driver's "sim" back end loads this library and asks for a provider.
extern "C" __attribute__((visibility("default"))) void kxsim_make_provider(
    std::shared_ptr<usbscan::provider>* out) {
  *out = std::make_shared<kxsim::sim_provider>();
}
