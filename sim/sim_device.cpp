// One emulated device: endpoint queues, faults, open state and its model thread.
#include "sim_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "descriptor_builder.h"
#include "platform/clock.h"
#include "usb_codes.h"
#include "world.h"

namespace kxsim {

using steady = std::chrono::steady_clock;
using namespace usbscan;

namespace {
// nodev leaves the switch and shares the final return, so a value outside the listed cases also
// gives LIBUSB_ERROR_NO_DEVICE.
int code_of(disconnect how) {
  switch (how) {
    case disconnect::io: return LIBUSB_ERROR_IO;
    case disconnect::pipe: return LIBUSB_ERROR_PIPE;
    case disconnect::nodev: break;
  }
  return LIBUSB_ERROR_NO_DEVICE;
}

steady::time_point deadline_of(unsigned timeout_ms) {
  // libusb's 0 is "no time-out".
  if (timeout_ms == 0) return steady::time_point::max();
  return kx::clock::deadline_after(std::chrono::milliseconds(timeout_ms));
}
}  // namespace

sim_device::sim_device(world& w, device_spec spec, std::unique_ptr<model> m)
    : world_(w), spec_(std::move(spec)), model_(std::move(m)) {
  // Endpoints of all interfaces go into one map by address, which transfer searches; if two share
  // an address, the later one stays.
  for (const auto& itf : model_->interfaces())
    for (const auto& ep : itf.endpoints) endpoints_[ep.address] = ep;
  if (spec_.config.is_object() && spec_.config.contains("paper"))
    paper_.load(spec_.config.at("paper"));
  // Started last, so that the loop cannot run against a half-built device.
  task_thread_ = std::thread([this] { task_loop(); });
}

sim_device::~sim_device() {
  {
    std::lock_guard<std::mutex> lock(task_lock_);
    // Set under the lock, so the loop cannot test the flag, miss the notification and then sleep
    // on.
    task_quit_ = true;
  }
  task_cv_.notify_all();
  // Waits for a task that is under way; tasks still queued are dropped. The last reference must
  // not go away on the task thread itself, as a thread cannot join itself.
  task_thread_.join();
}

void sim_device::attach(uint8_t bus, const std::vector<uint8_t>& ports, int devnum) {
  // Lock order: the model lock comes first, then the io or task lock inside it. Code holding the
  // io or task lock must release it before it takes the model lock.
  std::lock_guard<std::mutex> model_lock(model_lock_);
  {
    std::lock_guard<std::mutex> lock(io_lock_);
    plugged_ = true;
    // Both plug and unplug count up, so a handle's generation fits one attachment only.
    ++generation_;
    bus_ = bus;
    ports_ = ports;
    devnum_ = devnum;
    queues_.clear();
  }
  // The io lock is released by now, because the model may send or schedule from here and both take
  // it.
  model_->on_attach(*this);
}

void sim_device::detach(disconnect how) {
  // Held throughout, as attach does: a replug that follows at once must not
  // see its fresh attachment detached by this departure's on_detach.
  std::lock_guard<std::mutex> model_lock(model_lock_);
  {
    std::lock_guard<std::mutex> lock(io_lock_);
    // A second departure changes nothing: the generation stays and on_detach runs once per
    // attachment.
    if (!plugged_) return;
    plugged_ = false;
    last_how_ = how;
    ++generation_;
    queues_.clear();
  }
  // Wakes the transfers blocked in wait_locked, which then find the generation changed.
  io_cv_.notify_all();
  {
    std::lock_guard<std::mutex> lock(task_lock_);
    // A task the loop has already taken out is not in this list; the loop's generation check stops
    // that one.
    tasks_.clear();
  }
  model_->on_detach();
}

bool sim_device::plugged() const {
  std::lock_guard<std::mutex> lock(io_lock_);
  return plugged_;
}

void sim_device::last_port(uint8_t& bus, std::vector<uint8_t>& ports) const {
  std::lock_guard<std::mutex> lock(io_lock_);
  // detach leaves bus_ and ports_ alone, which is what lets plug_again return to the same port.
  bus = bus_;
  ports = ports_;
}

usbscan::usb_device_info sim_device::info() const {
  std::lock_guard<std::mutex> lock(io_lock_);
  usb_device_info info;
  info.device_path =
      make_device_path("sim", spec_.vendor_id, spec_.product_id, bus_, ports_, "sim");
  info.driver_key = "sim\\" + spec_.id;
  info.description = "emulated device " + spec_.id;
  info.vendor_id = spec_.vendor_id;
  info.product_id = spec_.product_id;
  info.port_number = ports_.empty() ? 0 : ports_.back();
  // Bus in the high byte, device number in the low one: bus 2, device 7 gives 0x0207, or 519.
  // descriptors() must build the same value.
  info.usb_address = (int32_t(bus_) << 8) | devnum_;
  return info;
}

usbscan::raw_descriptors sim_device::descriptors() const {
  raw_descriptors raw;
  // Device and configuration descriptors are replaced separately, so a test can send one raw and
  // have the other built.
  raw.device = spec_.raw_device_descriptor.empty()
                   ? build_device_descriptor(spec_.vendor_id, spec_.product_id, spec_.bcd_device)
                   : spec_.raw_device_descriptor;
  if (spec_.raw_configs.empty())
    raw.configs.push_back(build_config_descriptor(model_->interfaces()));
  else
    raw.configs = spec_.raw_configs;
  std::lock_guard<std::mutex> lock(io_lock_);
  raw.usb_address = (int32_t(bus_) << 8) | devnum_;
  return raw;
}

int sim_device::open(uint64_t& generation) {
  fault f;
  {
    std::lock_guard<std::mutex> lock(io_lock_);
    if (!plugged_) return LIBUSB_ERROR_NO_DEVICE;
    // The caller passes this number back with every control and transfer call; it ties the handle
    // to the present attachment.
    generation = generation_;
  }
  // Endpoint -2 asks for open_error faults only. The call sits outside the block above because
  // take_fault takes the io lock itself.
  if (take_fault(-2, -1, 0, f)) return f.code;
  return 0;
}

// The first match in order of injection wins, and one call uses up one firing. A count of 2 fires
// twice and is then erased; a count of 0 or below never runs out.
bool sim_device::take_fault(int endpoint, int request, size_t length, fault& out) {
  std::lock_guard<std::mutex> lock(io_lock_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    bool is_open = it->kind == fault_kind::open_error;
    if (endpoint == -2) {
      if (!is_open) continue;
    } else {
      if (is_open) continue;
      if (it->endpoint != -1 && it->endpoint != endpoint) continue;
      // The request number matters only for control transfers; elsewhere a fault's request is
      // ignored.
      if (endpoint == 0 && it->request != -1 && it->request != request) continue;
      if (length < it->min_length) continue;
    }
    // Copied before the count changes, since the erase below ends the iterator.
    out = *it;
    if (it->count > 0 && --it->count == 0) faults_.erase(it);
    return true;
  }
  return false;
}

// Needs the io lock; 0 means still attached. For a handle opened at generation 5, an unplug makes
// it 6 and gives the unplug's own code; a replug makes it 7 and gives LIBUSB_ERROR_NO_DEVICE.
int sim_device::gone_code_locked(uint64_t gen) const {
  if (generation_ == gen && plugged_) return 0;
  // Ended while this transfer ran: the unplug's code. Opened on an earlier
  // attachment: the device is gone.
  return generation_ == gen + 1 && !plugged_ ? code_of(last_how_) : LIBUSB_ERROR_NO_DEVICE;
}

int sim_device::gone_code(uint64_t gen) const {
  std::lock_guard<std::mutex> lock(io_lock_);
  return gone_code_locked(gen);
}

// Returns 0 once ready() holds, the departure code or a time-out. The departure is tested first,
// so it wins over data that is also there. With no ready function, only the departure or the
// deadline ends the wait.
int sim_device::wait_locked(std::unique_lock<std::mutex>& lock, uint64_t gen,
                            steady::time_point deadline, const std::function<bool()>& ready) {
  for (;;) {
    if (int gone = gone_code_locked(gen)) return gone;
    if (ready && ready()) return 0;
    if (deadline == steady::time_point::max()) {
      io_cv_.wait(lock);
    } else if (io_cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
      if (int gone = gone_code_locked(gen)) return gone;
      // One last look, as data may have come just as the time ran out.
      return ready && ready() ? 0 : LIBUSB_ERROR_TIMEOUT;
    }
  }
}

int sim_device::apply_fault(const fault& f, uint64_t gen, steady::time_point deadline,
                            bool& handled) {
  // When handled stays true, the returned code is the transfer's result. When it is false and the
  // code is 0, the transfer goes on and the caller applies any byte limit.
  handled = true;
  std::unique_lock<std::mutex> lock(io_lock_);
  switch (f.kind) {
    case fault_kind::stall:
      return LIBUSB_ERROR_PIPE;
    case fault_kind::timeout:
      return LIBUSB_ERROR_TIMEOUT;
    case fault_kind::timeout_real:
      return wait_locked(lock, gen, deadline, nullptr);
    case fault_kind::delay: {
      // Here the time-out is the normal end of the delay and becomes 0. The host's deadline was
      // fixed before this, so the delay uses it up: a 1000 ms read delayed by 300 ms has 700 ms
      // left for data.
      int rc = wait_locked(lock, gen, kx::clock::deadline_after(f.delay), nullptr);
      handled = false;
      return rc == LIBUSB_ERROR_TIMEOUT ? 0 : rc;
    }
    case fault_kind::disconnect: {
      // Released for the call because a departure needs this lock in detach. The wait after it has
      // no deadline: the departure ends it.
      lock.unlock();
      world_.depart_later(shared_from_this(), gen, f.how, f.delay);
      lock.lock();
      return wait_locked(lock, gen, steady::time_point::max(), nullptr);
    }
    default:
      handled = false;
      return 0;
  }
}

int sim_device::control(uint64_t gen, uint8_t type, uint8_t request, uint16_t value,
                        uint16_t index, uint8_t* data, uint16_t length, unsigned timeout_ms) {
  trace_entry t;
  t.time = steady::now();
  t.thread = std::this_thread::get_id();
  t.device = spec_.id;
  t.kind = transfer_kind::control;
  t.bmRequestType = type;
  t.bRequest = request;
  t.wValue = value;
  t.wIndex = index;
  t.length = length;
  const bool in = (type & 0x80) != 0;
  // OUT data is traced as offered, before any fault; IN data is filled in by finish, once it is
  // known.
  if (!in && data) t.data.assign(data, data + std::min<int>(length, 4096));

  // Each return below goes through here, so one call leaves one trace entry. It moves the entry
  // away and so must run only once.
  auto finish = [&](int rc) {
    t.result = rc < 0 ? rc : 0;
    t.transferred = rc < 0 ? 0 : rc;
    if (in && rc > 0) t.data.assign(data, data + std::min(rc, 4096));
    world_.record(std::move(t));
    return rc;
  };

  const steady::time_point deadline = deadline_of(timeout_ms);
  {
    std::lock_guard<std::mutex> lock(io_lock_);
    // Tested before take_fault, so a stale handle does not use up a fault.
    if (gone_code_locked(gen)) return finish(LIBUSB_ERROR_NO_DEVICE);
  }
  size_t limit = length;
  fault f;
  if (take_fault(0, request, length, f)) {
    bool handled = false;
    int rc = apply_fault(f, gen, deadline, handled);
    if (handled || rc != 0) return finish(rc);
    // Shortens only what an IN request returns; an OUT request goes to the model whole.
    if (f.kind == fault_kind::short_read) limit = std::min(limit, f.bytes);
  }
  setup_packet setup{type, request, value, index, length};
  std::vector<uint8_t> buffer;
  if (!in && data) buffer.assign(data, data + length);
  answer a;
  {
    std::lock_guard<std::mutex> model_lock(model_lock_);
    // Tested again under the model lock. detach holds that lock throughout, so the device cannot
    // leave between this test and the model's answer.
    if (int gone = gone_code(gen)) return finish(gone);
    a = model_->on_control(setup, buffer);
  }
  if (a == answer::stall) return finish(LIBUSB_ERROR_PIPE);
  if (a == answer::timeout) {
    // The model lock is free again here, so other transfers can reach the model while this one
    // waits out its time.
    std::unique_lock<std::mutex> lock(io_lock_);
    return finish(wait_locked(lock, gen, deadline, nullptr));
  }
  if (!in) return finish(length);
  // The smallest of answer, request and fault limit: an 18-byte answer to a 64-byte request with a
  // short_read of 8 moves 8.
  size_t n = std::min(buffer.size(), limit);
  if (n && data) std::memcpy(data, buffer.data(), n);
  return finish(int(n));
}

int sim_device::transfer(uint64_t gen, transfer_kind kind, uint8_t endpoint, uint8_t* data,
                         int length, int* transferred, unsigned timeout_ms) {
  *transferred = 0;
  trace_entry t;
  t.time = steady::now();
  t.thread = std::this_thread::get_id();
  t.device = spec_.id;
  t.kind = kind;
  t.endpoint = endpoint;
  t.length = length;

  int rc;
  const steady::time_point deadline = deadline_of(timeout_ms);
  auto ep = endpoints_.find(endpoint);
  if (ep == endpoints_.end() || !data || length < 0) {
    char text[96];
    std::snprintf(text, sizeof text, "transfer on endpoint 0x%02x that the device does not have",
                  endpoint);
    violation(text);
    rc = ep == endpoints_.end() ? LIBUSB_ERROR_NOT_SUPPORTED : LIBUSB_ERROR_INVALID_PARAM;
  } else if (endpoint & 0x80) {
    rc = read_in(gen, kind, endpoint, data, length, transferred, deadline);
  } else {
    rc = write_out(gen, endpoint, data, length, transferred, deadline);
  }
  t.result = rc;
  t.transferred = *transferred;
  // Goes by the count moved and not by the result, so a partial transfer that ends in a time-out
  // still shows its data.
  if (*transferred > 0) t.data.assign(data, data + std::min(*transferred, 4096));
  world_.record(std::move(t));
  return rc;
}

int sim_device::read_in(uint64_t gen, transfer_kind kind, uint8_t endpoint, uint8_t* data,
                        int length, int* transferred, steady::time_point deadline) {
  {
    std::lock_guard<std::mutex> lock(io_lock_);
    if (gone_code_locked(gen)) return LIBUSB_ERROR_NO_DEVICE;
  }
  size_t limit = size_t(length);
  bool then_timeout = false;
  fault f;
  if (take_fault(endpoint, -1, size_t(length), f)) {
    bool handled = false;
    int rc = apply_fault(f, gen, deadline, handled);
    if (handled || rc != 0) return rc;
    if (f.kind == fault_kind::short_read || f.kind == fault_kind::partial_timeout) {
      limit = std::min(limit, f.bytes);
      then_timeout = f.kind == fault_kind::partial_timeout;
    }
  }
  bool asked = false;
  std::unique_lock<std::mutex> lock(io_lock_);
  // Runs at most twice: with an empty queue the model is asked once, then the wait below takes
  // over. Data already queued is delivered without asking.
  for (;;) {
    if (int gone = gone_code_locked(gen)) return gone;
    if (!queues_[endpoint].empty() || asked) break;
    // Nothing queued: the model may produce on demand, without the io lock.
    asked = true;
    // The model usually answers by send, which takes the io lock; holding it here would deadlock.
    lock.unlock();
    {
      std::lock_guard<std::mutex> model_lock(model_lock_);
      if (!gone_code(gen)) model_->on_in_request(endpoint);
    }
    lock.lock();
  }
  auto& queue = queues_[endpoint];
  int rc = wait_locked(lock, gen, deadline, [&queue] { return !queue.empty(); });
  if (rc != 0) return rc;
  message& front = queue.front();
  size_t available = front.bytes->size() - front.offset;
  // Compared with the host's buffer and not with the fault's limit, so a short_read does not turn
  // into an overflow. The whole message is lost.
  if (kind == transfer_kind::interrupt && available > size_t(length)) {
    // A packet larger than the host's buffer: the host sees an overflow.
    queue.pop_front();
    return LIBUSB_ERROR_OVERFLOW;
  }
  // A read takes from one message only and never joins two. A 700-byte message read with a
  // 512-byte buffer gives 512, then 188. An empty message gives a successful read of 0 bytes and
  // is removed.
  size_t n = std::min(available, limit);
  if (n) std::memcpy(data, front.bytes->data() + front.offset, n);
  front.offset += n;
  if (front.offset >= front.bytes->size()) queue.pop_front();
  *transferred = int(n);
  return then_timeout ? LIBUSB_ERROR_TIMEOUT : 0;
}

int sim_device::write_out(uint64_t gen, uint8_t endpoint, const uint8_t* data, int length,
                          int* transferred, steady::time_point deadline) {
  {
    std::lock_guard<std::mutex> lock(io_lock_);
    if (gone_code_locked(gen)) return LIBUSB_ERROR_NO_DEVICE;
  }
  size_t take = size_t(length);
  int after = 0;
  fault f;
  if (take_fault(endpoint, -1, size_t(length), f)) {
    bool handled = false;
    int rc = apply_fault(f, gen, deadline, handled);
    if (handled || rc != 0) return rc;
    if (f.kind == fault_kind::partial_timeout || f.kind == fault_kind::busy) {
      take = std::min(take, f.bytes);
      // The model gets the first bytes and the host gets their count with the error: a 1000-byte
      // write under a busy fault of 200 moves 200 and returns LIBUSB_ERROR_BUSY.
      after = f.kind == fault_kind::busy ? LIBUSB_ERROR_BUSY : LIBUSB_ERROR_TIMEOUT;
    }
  }
  {
    std::lock_guard<std::mutex> lock(io_lock_);
    if (int gone = gone_code_locked(gen)) return gone;
  }
  answer a = answer::ok;
  // A write of 0 bytes, asked for or cut down by a fault, does not reach the model.
  if (take > 0) {
    std::vector<uint8_t> bytes(data, data + take);
    std::lock_guard<std::mutex> model_lock(model_lock_);
    if (int gone = gone_code(gen)) return gone;
    a = model_->on_bulk_out(endpoint, bytes);
  }
  // The count stays 0 here, even though the model has seen the bytes.
  if (a == answer::stall) return LIBUSB_ERROR_PIPE;
  if (a == answer::timeout) {
    std::unique_lock<std::mutex> lock(io_lock_);
    return wait_locked(lock, gen, deadline, nullptr);
  }
  *transferred = int(take);
  return after;
}

void sim_device::inject(const fault& f) {
  std::lock_guard<std::mutex> lock(io_lock_);
  faults_.push_back(f);
}

void sim_device::clear_faults() {
  std::lock_guard<std::mutex> lock(io_lock_);
  faults_.clear();
}

void sim_device::set_strict(bool on) {
  std::lock_guard<std::mutex> lock(io_lock_);
  // Turning strict mode off stops new entries; those already recorded stay.
  strict_ = on;
}

std::vector<std::string> sim_device::violations() const {
  std::lock_guard<std::mutex> lock(io_lock_);
  return violations_;
}

void sim_device::with_model(const std::function<void(model&)>& fn) {
  // The lock is not recursive, so fn must not call with_model or control on the same device.
  std::lock_guard<std::mutex> model_lock(model_lock_);
  fn(*model_);
}

void sim_device::send(uint8_t endpoint, std::vector<uint8_t> bytes) {
  send(endpoint, std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
}

// The queue shares the buffer and keeps its own read offset, so one buffer can be queued several
// times without a copy.
void sim_device::send(uint8_t endpoint, std::shared_ptr<const std::vector<uint8_t>> bytes) {
  {
    std::lock_guard<std::mutex> lock(io_lock_);
    if (!plugged_) return;
    queues_[endpoint].push_back(message{std::move(bytes), 0});
  }
  // All waits of the device share one condition variable, so everyone is woken and each tests its
  // own queue.
  io_cv_.notify_all();
}

size_t sim_device::pending(uint8_t endpoint) const {
  std::lock_guard<std::mutex> lock(io_lock_);
  auto it = queues_.find(endpoint);
  if (it == queues_.end()) return 0;
  size_t n = 0;
  // Counts only what is unread: a 700-byte message with 512 bytes read adds 188.
  for (const auto& m : it->second) n += m.bytes->size() - m.offset;
  return n;
}

void sim_device::clear(uint8_t endpoint) {
  std::lock_guard<std::mutex> lock(io_lock_);
  queues_.erase(endpoint);
}

void sim_device::schedule(std::chrono::milliseconds delay, std::function<void()> fn) {
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(io_lock_);
    // Binds the task to the present attachment: after an unplug it does not run, not even when the
    // device is back before it is due.
    generation = generation_;
  }
  {
    std::lock_guard<std::mutex> lock(task_lock_);
    tasks_.push_back(
        task{kx::clock::deadline_after(delay), task_seq_++, generation, std::move(fn)});
  }
  task_cv_.notify_all();
}

void sim_device::violation(const std::string& what) {
  std::lock_guard<std::mutex> lock(io_lock_);
  if (strict_) violations_.push_back(what);
}

void sim_device::unplug(disconnect how) {
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(io_lock_);
    generation = generation_;
  }
  // Left to the world because detach takes the model lock, which a model calling this from a
  // callback already holds.
  world_.depart_later(shared_from_this(), generation, how, std::chrono::milliseconds(0));
}

void sim_device::task_loop() {
  std::unique_lock<std::mutex> lock(task_lock_);
  while (!task_quit_) {
    // Earliest due time first; tasks due at the same moment run in the order they were scheduled.
    auto first = std::min_element(tasks_.begin(), tasks_.end(), [](const task& a, const task& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    if (first == tasks_.end()) {
      task_cv_.wait(lock);
      continue;
    }
    if (steady::now() < first->due) {
      // A copy: a task scheduled meanwhile may move the vector's elements.
      const steady::time_point due = first->due;
      // A new task wakes this wait early and the search starts over, so one due sooner is not held
      // up.
      task_cv_.wait_until(lock, due);
      continue;
    }
    // Taken out and erased before the lock is released, because schedule and detach may change the
    // vector from then on.
    std::function<void()> fn = std::move(first->fn);
    const uint64_t generation = first->generation;
    tasks_.erase(first);
    // Released so that the task can schedule others, and so that detach, which holds the model
    // lock, can get this one.
    lock.unlock();
    {
      std::lock_guard<std::mutex> model_lock(model_lock_);
      // Tested under the model lock, so no detach can come between the test and the end of the
      // task.
      if (!gone_code(generation)) fn();
    }
    lock.lock();
  }
}

}  // namespace kxsim
