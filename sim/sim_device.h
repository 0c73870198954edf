// One emulated device: its model, endpoint queues, faults, open state and
// model thread. Internal to the emulator.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "paper_stack.h"
#include "sim.h"
#include "usb_provider.h"

namespace kxsim {

class world;

class sim_device final : public device_port,
                         public std::enable_shared_from_this<sim_device> {
 public:
  sim_device(world& w, device_spec spec, std::unique_ptr<model> m);
  ~sim_device() override;

  // The world's side. attach() powers the device on at a port chain with a
  // device number; detach() takes it off.
  void attach(uint8_t bus, const std::vector<uint8_t>& ports, int devnum);
  void detach(disconnect how);
  bool plugged() const;
  // True while the attachment `generation` lasts.
  bool attached_as(uint64_t generation) const { return gone_code(generation) == 0; }
  // The port of the last attachment; bus 0 when never attached.
  void last_port(uint8_t& bus, std::vector<uint8_t>& ports) const;
  const device_spec& spec() const { return spec_; }
  usbscan::usb_device_info info() const;
  usbscan::raw_descriptors descriptors() const;

  // The host's side. Each transfer names the attachment it was opened on
  // (the generation); after the device left, it answers as the Linux host
  // does: LIBUSB_ERROR_NO_DEVICE, or the unplug's code for one in flight.
  int open(uint64_t& generation);
  int control(uint64_t gen, uint8_t type, uint8_t request, uint16_t value, uint16_t index,
              uint8_t* data, uint16_t length, unsigned timeout_ms);
  int transfer(uint64_t gen, transfer_kind kind, uint8_t endpoint, uint8_t* data, int length,
               int* transferred, unsigned timeout_ms);

  void inject(const fault& f);
  void clear_faults();
  void set_strict(bool on);
  std::vector<std::string> violations() const;
  void with_model(const std::function<void(model&)>& fn);

  // device_port
  void send(uint8_t endpoint, std::vector<uint8_t> bytes) override;
  void send(uint8_t endpoint, std::shared_ptr<const std::vector<uint8_t>> bytes) override;
  size_t pending(uint8_t endpoint) const override;
  void clear(uint8_t endpoint) override;
  void schedule(std::chrono::milliseconds delay, std::function<void()> task) override;
  void violation(const std::string& what) override;
  void unplug(disconnect how) override;
  paper_stack& paper() override { return paper_; }
  const nlohmann::json& config() const override { return spec_.config; }
  const std::string& id() const override { return spec_.id; }

 private:
  struct message {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    size_t offset = 0;
  };
  struct task {
    std::chrono::steady_clock::time_point due;
    uint64_t seq;
    uint64_t generation;  // the attachment that scheduled it
    std::function<void()> fn;
  };

  bool take_fault(int endpoint, int request, size_t length, fault& out);
  // Waits (io lock held) until `ready`, the deadline, or the attachment
  // ends; answers 0, LIBUSB_ERROR_TIMEOUT or the departure's code.
  int wait_locked(std::unique_lock<std::mutex>& lock, uint64_t gen,
                  std::chrono::steady_clock::time_point deadline,
                  const std::function<bool()>& ready);
  int gone_code_locked(uint64_t gen) const;
  // Taken under the model lock before a hook: an unplug may have detached
  // the model since the transfer or task began, and a detached model must not
  // be called. 0 or the departure's code.
  int gone_code(uint64_t gen) const;
  int apply_fault(const fault& f, uint64_t gen, std::chrono::steady_clock::time_point deadline,
                  bool& handled);
  int read_in(uint64_t gen, transfer_kind kind, uint8_t endpoint, uint8_t* data, int length,
              int* transferred, std::chrono::steady_clock::time_point deadline);
  int write_out(uint64_t gen, uint8_t endpoint, const uint8_t* data, int length,
                int* transferred, std::chrono::steady_clock::time_point deadline);
  void task_loop();

  world& world_;
  device_spec spec_;
  std::unique_ptr<model> model_;
  std::map<uint8_t, endpoint_spec> endpoints_;
  paper_stack paper_;

  std::mutex model_lock_;  // the model's state: every hook and task

  mutable std::mutex io_lock_;  // queues, attachment, faults, violations
  std::condition_variable io_cv_;
  std::map<uint8_t, std::deque<message>> queues_;
  bool plugged_ = false;
  uint64_t generation_ = 0;
  disconnect last_how_ = disconnect::nodev;
  uint8_t bus_ = 0;
  std::vector<uint8_t> ports_;
  int devnum_ = 0;
  std::vector<fault> faults_;
  bool strict_ = true;
  std::vector<std::string> violations_;

  std::mutex task_lock_;  // the model thread's queue
  std::condition_variable task_cv_;
  std::vector<task> tasks_;
  uint64_t task_seq_ = 0;
  bool task_quit_ = false;
  std::thread task_thread_;
};

}  // namespace kxsim
