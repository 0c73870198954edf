// The emulator core through its C++ interface and its provider.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>

#include "model_registry.h"
#include "paper_stack.h"
#include "sim_watch.h"
#include "sanitizer_timing.h"

using namespace std::chrono_literals;
using kxsim::fault;
using kxsim::fault_kind;

namespace {

// Drives the emulator through its free functions, such as plug() and inject(), and checks what
// comes back through the provider. The fixture resets the emulator around each of its tests, and
// its watch records arrivals and departures in order, so a test waits for a count and then reads
// by index. Models defined here report a waiting read, hold a departure open or answer from the
// model thread, which lets tests order threads by events. Entries built by entry() share one port
// chain, so a second device needs other ports.
nlohmann::json entry(const std::string& id, const char* model = "registers") {
  return {{"id", id}, {"model", model}, {"vendor_id", "0x3a7d"}, {"product_id", 0x0101},
          {"ports", {2, 1}}};
}

// GoogleTest constructs the fixture, and with it watch_, before SetUp() and destroys it after
// TearDown(), so the watch exists during both resets.
class sim_test : public ::testing::Test {
 protected:
  void SetUp() override { kxsim::reset(); }
  void TearDown() override { kxsim::reset(); }

  // Opens a plugged device through the provider.
  std::unique_ptr<usbscan::device_handle> open(const std::string& id) {
    usbscan::usb_device_info info;
    info.device_path = kxsim::device_path(id);
    std::unique_ptr<usbscan::device_handle> h;
    // A fatal assertion cannot be used in a function that returns a value. After a failed open the
    // caller gets a null handle.
    EXPECT_EQ(watch_.provider().open(info, h), 0);
    return h;
  }
  sim_watch watch_;
};

TEST_F(sim_test, plug_unplug_replug_notify_with_paths_and_addresses) {
  ASSERT_TRUE(kxsim::plug(entry("a")));
  EXPECT_FALSE(kxsim::plug(entry("a")));  // plugged already
  ASSERT_TRUE(watch_.wait_for(1));
  auto first = watch_.events()[0].first;
  // The port part is the bus, a dash and the chain joined by dots: bus 1 with ports {2, 1} gives
  // 1-2.1.
  EXPECT_EQ(first.device_path, "sim#vid_3a7d&pid_0101#1-2.1#{sim}");
  EXPECT_EQ(first.port_number, 1u);
  EXPECT_EQ(first.usb_address, (1 << 8) | 1);
  std::vector<usbscan::usb_device_info> present;
  watch_.provider().enumerate(present);
  EXPECT_EQ(present.size(), 1u);

  ASSERT_TRUE(kxsim::unplug("a"));
  EXPECT_FALSE(kxsim::unplug("a"));
  ASSERT_TRUE(kxsim::replug("a"));
  ASSERT_TRUE(kxsim::replug("a", {4}, 3));
  // The five notices are the first arrival, the unplug, the arrival from replugging an absent
  // device, then a departure and an arrival from replugging a present one. The refused plug and
  // unplug add none.
  ASSERT_TRUE(watch_.wait_for(5));
  auto ev = watch_.events();
  EXPECT_FALSE(ev[1].second);
  EXPECT_EQ(ev[2].first.device_path, first.device_path);  // same port
  EXPECT_NE(ev[2].first.usb_address, first.usb_address);  // new address
  EXPECT_FALSE(ev[3].second);
  EXPECT_EQ(ev[4].first.device_path, "sim#vid_3a7d&pid_0101#3-4#{sim}");

  // These two send bare notices: an arrival for a device that is already present, and a departure
  // for a path that no device in this test has had.
  ASSERT_TRUE(kxsim::notify_arrival("a"));
  kxsim::notify_departure("sim#vid_0001&pid_0002#9-9#{sim}", 1, 2);
  ASSERT_TRUE(watch_.wait_for(7));
  EXPECT_TRUE(watch_.events()[5].second);
  EXPECT_EQ(watch_.events()[6].first.vendor_id, 1u);
}

TEST_F(sim_test, no_hotplug_mode_delivers_nothing) {
  kxsim::set_hotplug(false);
  EXPECT_FALSE(watch_.provider().has_hotplug());
  ASSERT_TRUE(kxsim::plug(entry("a")));
  std::vector<usbscan::usb_device_info> present;
  watch_.provider().enumerate(present);
  EXPECT_EQ(present.size(), 1u);
  // Silence can only be shown by waiting, so this passes after the full 200 ms. Enumeration above
  // still finds the device.
  EXPECT_FALSE(watch_.wait_for(1, 200ms));
}

TEST_F(sim_test, registers_and_strict_mode) {
  ASSERT_TRUE(kxsim::plug(entry("a")));
  auto h = open("a");
  uint8_t value[4] = {0xEF, 0xBE, 0xAD, 0xDE};
  // In the request type, 0x40 is a vendor request towards the host's device and 0xC0 one back to
  // the host. The pair writes four bytes to register 12 and reads them back.
  EXPECT_EQ(h->control(0x40, 0x01, 12, 0, value, 4, 1000), 4);
  uint8_t back[4] = {};
  EXPECT_EQ(h->control(0xC0, 0x02, 12, 0, back, 4, 1000), 4);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>(value, value + 4));
  EXPECT_TRUE(kxsim::violations("a").empty());
  // The same read with an index of 1 instead of 0 is stalled, and strict mode also records it as a
  // violation.
  EXPECT_EQ(h->control(0xC0, 0x02, 12, 1, back, 4, 1000), usbscan::LIBUSB_ERROR_PIPE);
  EXPECT_EQ(kxsim::violations("a").size(), 1u);
  kxsim::set_strict("a", false);
  // With strict mode off the unknown request still stalls, but the count stays at 1: the mode
  // governs the record, not the answer.
  EXPECT_EQ(h->control(0xC0, 0x07, 12, 0, back, 4, 1000), usbscan::LIBUSB_ERROR_PIPE);
  EXPECT_EQ(kxsim::violations("a").size(), 1u);
  int moved = 0;
  uint8_t buf[8];
  kxsim::set_strict("a", true);
  // A transfer refused as unsupported counts as a violation too, which brings the total to 2.
  EXPECT_EQ(h->bulk(0x81, buf, 8, &moved, 100), usbscan::LIBUSB_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(kxsim::violations("a").size(), 2u);
}

TEST_F(sim_test, trace_records_the_wire) {
  ASSERT_TRUE(kxsim::plug(entry("a", "loopback")));
  auto h = open("a");
  // Emptying the trace here makes the indexes below start at the first write, whatever plugging
  // and opening recorded.
  kxsim::clear_trace();
  uint8_t out[3] = {1, 2, 3};
  int moved = 0;
  ASSERT_EQ(h->bulk(0x05, out, 3, &moved, 1000), 0);
  // The loopback queues what is written to 0x05 for reading on 0x86, and pending() counts bytes,
  // not messages.
  EXPECT_EQ(kxsim::pending("a", 0x86), 3u);
  uint8_t in[16];
  ASSERT_EQ(h->bulk(0x86, in, 16, &moved, 1000), 0);
  EXPECT_EQ(h->control(0xC0, 0x33, 0x1234, 0, in, 16, 1000), usbscan::LIBUSB_ERROR_PIPE);
  auto t = kxsim::trace("a");
  // The write, the read and the stalled control request each leave an entry, so failures are
  // traced as well. The pending() query leaves none.
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].endpoint, 0x05);
  EXPECT_EQ(t[0].kind, kxsim::transfer_kind::bulk);
  EXPECT_EQ(t[0].data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(t[1].length, 16);
  EXPECT_EQ(t[1].transferred, 3);
  // The recorded thread is the caller's own, which lets a test tell who made a transfer.
  EXPECT_EQ(t[1].thread, std::this_thread::get_id());
  EXPECT_EQ(t[2].bRequest, 0x33);
  EXPECT_EQ(t[2].wValue, 0x1234);
  EXPECT_EQ(t[2].result, usbscan::LIBUSB_ERROR_PIPE);
  EXPECT_LE(t[0].time, t[2].time);
}

TEST_F(sim_test, fault_counts_and_matching) {
  ASSERT_TRUE(kxsim::plug(entry("a", "loopback")));
  auto h = open("a");
  fault f;
  f.kind = fault_kind::stall;
  f.endpoint = 0x05;
  // The fault is used up by two matching transfers, so the third write goes through and leaves its
  // 4 bytes queued for the reads below.
  f.count = 2;
  kxsim::inject("a", f);
  uint8_t b[4] = {};
  int moved = 0;
  EXPECT_EQ(h->bulk(0x05, b, 4, &moved, 100), usbscan::LIBUSB_ERROR_PIPE);
  EXPECT_EQ(h->bulk(0x05, b, 4, &moved, 100), usbscan::LIBUSB_ERROR_PIPE);
  EXPECT_EQ(h->bulk(0x05, b, 4, &moved, 100), 0);
  f.kind = fault_kind::short_read;
  f.endpoint = 0x86;
  // The first read is cut to 1 byte, and the other 3 stay queued for the next read: 4 = 1 + 3.
  f.bytes = 1;
  f.count = 1;
  kxsim::inject("a", f);
  EXPECT_EQ(h->bulk(0x86, b, 4, &moved, 100), 0);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(h->bulk(0x86, b, 4, &moved, 100), 0);
  EXPECT_EQ(moved, 3);
  // A request-specific control fault leaves other requests alone.
  f = fault();
  f.kind = fault_kind::stall;
  f.endpoint = 0;
  f.request = 9;
  // A negative count is not used up: both calls of request 9 below stall, and request 2 passes
  // because it does not match.
  f.count = -1;
  kxsim::inject("a", f);
  nlohmann::json r_entry = entry("r");
  // The default ports {2, 1} are held by "a", and a second device at an occupied port is refused,
  // as the "r2" entry shows.
  r_entry["ports"] = {5};
  ASSERT_TRUE(kxsim::plug(r_entry));
  EXPECT_FALSE(kxsim::plug(entry("r2")));  // the port of "a" is taken
  kxsim::inject("r", f);
  auto r = open("r");
  EXPECT_EQ(r->control(0xC0, 9, 0, 0, b, 4, 100), usbscan::LIBUSB_ERROR_PIPE);
  EXPECT_EQ(r->control(0xC0, 9, 0, 0, b, 4, 100), usbscan::LIBUSB_ERROR_PIPE);
  EXPECT_EQ(r->control(0xC0, 2, 0, 0, b, 4, 100), 4);
}

TEST_F(sim_test, real_time_out_and_delay_take_their_time) {
  ASSERT_TRUE(kxsim::plug(entry("a", "loopback")));
  auto h = open("a");
  uint8_t b[4] = {};
  int moved = 0;
  auto t0 = std::chrono::steady_clock::now();
  // Nothing is queued on 0x86, so the read waits out its whole 80 ms.
  EXPECT_EQ(h->bulk(0x86, b, 4, &moved, 80), usbscan::LIBUSB_ERROR_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 80ms);
  fault f;
  f.kind = fault_kind::delay;
  f.endpoint = 0x05;
  // The delay is shorter than the write's 1000 ms time-out, so the transfer is held for 60 ms and
  // then succeeds.
  f.delay = 60ms;
  kxsim::inject("a", f);
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(h->bulk(0x05, b, 4, &moved, 1000), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 60ms);
  // The reused fault still holds a delay of 60 ms, but the check below expects the transfer's own
  // 70 ms time-out to be waited out.
  f.kind = fault_kind::timeout_real;
  f.endpoint = 0;
  kxsim::inject("a", f);
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(h->control(0xC0, 1, 0, 0, b, 4, 70), usbscan::LIBUSB_ERROR_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 70ms);
}

TEST_F(sim_test, open_errors_and_stale_handles) {
  ASSERT_TRUE(kxsim::plug(entry("a", "loopback")));
  fault f;
  f.kind = fault_kind::open_error;
  f.code = usbscan::LIBUSB_ERROR_ACCESS;
  // The count is left at its default, which covers a single open: the first attempt returns the
  // injected code and the second succeeds.
  kxsim::inject("a", f);
  usbscan::usb_device_info info;
  info.device_path = kxsim::device_path("a");
  std::unique_ptr<usbscan::device_handle> h;
  EXPECT_EQ(watch_.provider().open(info, h), usbscan::LIBUSB_ERROR_ACCESS);
  EXPECT_EQ(watch_.provider().open(info, h), 0);
  // Replugging starts a new attachment, while `h` keeps the generation of the old one.
  ASSERT_TRUE(kxsim::replug("a"));
  uint8_t b[4];
  int moved;
  // A handle of the earlier attachment stays dead after a replug.
  EXPECT_EQ(h->bulk(0x05, b, 4, &moved, 100), usbscan::LIBUSB_ERROR_NO_DEVICE);
  kxsim::unplug("a");
  info.device_path = kxsim::device_path("a");
  EXPECT_EQ(watch_.provider().open(info, h), usbscan::LIBUSB_ERROR_NO_DEVICE);
}

// Stalls control transfers and tells when a read waits on its interrupt
// endpoint, so that a test unplugs only once the read is in flight.
class blocking_read_model final : public kxsim::model {
 public:
  std::vector<kxsim::interface_spec> interfaces() const override {
    kxsim::interface_spec itf;
    itf.endpoints = {{0x83, 3, 64, 1}};
    return {itf};
  }
  kxsim::answer on_control(const kxsim::setup_packet&, std::vector<uint8_t>&) override {
    return kxsim::answer::stall;
  }
  void on_in_request(uint8_t) override {
    std::lock_guard<std::mutex> lock(lock_);
    ++requests_;
    cv_.notify_all();
  }
  // Waits for a total since the model was created, not for the next request, so a read that
  // arrived before this call still counts. False means that the limit passed first.
  bool wait_request(int n, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(lock_);
    return cv_.wait_for(lock, limit, [&] { return requests_ >= n; });
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  int requests_ = 0;
};

TEST_F(sim_test, unplug_wakes_blocked_reads_with_the_chosen_code) {
  const std::pair<kxsim::disconnect, int> cases[] = {
      {kxsim::disconnect::nodev, usbscan::LIBUSB_ERROR_NO_DEVICE},
      {kxsim::disconnect::io, usbscan::LIBUSB_ERROR_IO},
      {kxsim::disconnect::pipe, usbscan::LIBUSB_ERROR_PIPE}};
  kxsim::device_spec spec;
  spec.id = "a";
  spec.vendor_id = 0x3a7d;
  spec.product_id = 0x0101;
  auto owned = std::make_unique<blocking_read_model>();
  // The emulator owns the model from here on. The plain pointer stays usable because the loop
  // unplugs the device and plugs it in again but does not remove it.
  blocking_read_model* model = owned.get();
  ASSERT_TRUE(kxsim::plug(spec, std::move(owned)));
  // Runs on across all cases and attempts, to match the model's counter, which is not reset by an
  // unplug.
  int reads = 0;
  for (const auto& c : cases) {
    // Every unplug must give the chosen code. The wake-up must beat the limit
    // at least once in three: a slow wake fails them all, while a machine too
    // loaded to run the woken thread at once rarely delays three in a row.
    auto fastest = std::chrono::steady_clock::duration::max();
    // The maximum as starting value forces a first attempt. Further ones run only while no wake-up
    // has beaten the limit.
    for (int attempt = 0; attempt < 3 && fastest >= limit_ms(50); ++attempt) {
      auto h = open("a");
      auto reader = std::async(std::launch::async, [&h] {
        uint8_t b[64];
        int moved;
        int rc = h->interrupt(0x83, b, 64, &moved, 0);  // no time-out
        return std::make_pair(rc, std::chrono::steady_clock::now());
      });
      ASSERT_TRUE(model->wait_request(++reads, 10s));
      // A control transfer is answered while the read blocks.
      uint8_t b[4];
      EXPECT_EQ(h->control(0xC0, 1, 0, 0, b, 4, 100), usbscan::LIBUSB_ERROR_PIPE);
      // The control answer must not have ended the read, so 20 ms later it has to be still
      // waiting.
      EXPECT_EQ(reader.wait_for(20ms), std::future_status::timeout);
      auto t0 = std::chrono::steady_clock::now();
      kxsim::unplug("a", c.first);
      ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
      // The reader captured `h` by reference, so its result is collected before `h` goes out of
      // scope at the end of the attempt.
      auto [rc, woken] = reader.get();
      // Measured on the reader's own clock: the wake-up, not this thread's turn.
      fastest = std::min(fastest, woken - t0);
      EXPECT_EQ(rc, c.second);
      // The next attempt opens a fresh handle on this new attachment, since the present one is
      // tied to the old generation.
      kxsim::plug_again("a");
    }
    EXPECT_LT(fastest, limit_ms(50));
  }
}

// A model whose departure waits in on_detach until the test opens the gate:
// the device is off the bus, and nobody has been told yet.
struct departure_gate {
  std::mutex lock;
  std::condition_variable cv;
  bool held = false;
  bool open = false;
  bool wait_held(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> l(lock);
    return cv.wait_for(l, limit, [this] { return held; });
  }
  // The gate does not close again: a later departure through it would pass without waiting.
  void let_go() {
    {
      std::lock_guard<std::mutex> l(lock);
      open = true;
    }
    cv.notify_all();
  }
};

class held_departure_model final : public kxsim::model {
 public:
  explicit held_departure_model(std::shared_ptr<departure_gate> gate) : gate_(std::move(gate)) {}
  std::vector<kxsim::interface_spec> interfaces() const override {
    kxsim::interface_spec itf;
    itf.endpoints = {{0x86, 2, 512, 0}};
    return {itf};
  }
  kxsim::answer on_control(const kxsim::setup_packet&, std::vector<uint8_t>&) override {
    return kxsim::answer::stall;
  }
  void on_detach() override {
    std::unique_lock<std::mutex> l(gate_->lock);
    // Announced before the wait, so the test knows that the departure has really begun.
    gate_->held = true;
    gate_->cv.notify_all();
    // Waiting releases the gate's lock, which let_go() needs. The 10 s limit keeps a test that
    // never opens the gate from blocking the departure for good.
    gate_->cv.wait_for(l, 10s, [this] { return gate_->open; });
  }

 private:
  // Shared with the test, because the reset may destroy the model while the test still uses the
  // gate.
  std::shared_ptr<departure_gate> gate_;
};

// The fault is tied to reads on 0x86, an endpoint that both the held model and the loopback have.
// `delay` runs before the device leaves, and `how` selects the code that the waiting read answers.
fault disconnect_fault(kxsim::disconnect how, std::chrono::milliseconds delay) {
  fault f;
  f.kind = fault_kind::disconnect;
  f.endpoint = 0x86;
  f.how = how;
  f.delay = delay;
  return f;
}

// A timed disconnect still under way when the emulator is reset, as between
// two tests: its notice goes out before the reset ends, never after the
// arrival of the next device plugged at the same port with the same id.
TEST_F(sim_test, reset_ends_a_departure_under_way_before_the_next_plug) {
  auto gate = std::make_shared<departure_gate>();
  kxsim::device_spec spec;
  spec.id = "a";
  spec.vendor_id = 0x3a7d;
  spec.product_id = 0x0101;
  spec.ports = {2, 1};
  ASSERT_TRUE(kxsim::plug(spec, std::make_unique<held_departure_model>(gate)));
  ASSERT_TRUE(watch_.wait_for(1));
  auto h = open("a");
  ASSERT_TRUE(kxsim::inject("a", disconnect_fault(kxsim::disconnect::io, 0ms)));
  uint8_t b[64];
  int moved = 0;
  // The read gets its code although on_detach() is still held at the gate, so the answer does not
  // wait for the departure to finish.
  EXPECT_EQ(h->bulk(0x86, b, 64, &moved, 10000), usbscan::LIBUSB_ERROR_IO);
  ASSERT_TRUE(gate->wait_held(10s));
  // The reset is expected to block, so it runs on another thread and leaves this one free to open
  // the gate. The plug follows only once the reset has returned.
  auto next = std::async(std::launch::async, [] {
    kxsim::reset();
    return kxsim::plug(entry("a"));
  });
  // The reset waits for the departure under way.
  EXPECT_EQ(next.wait_for(limit_ms(200)), std::future_status::timeout);
  gate->let_go();
  ASSERT_EQ(next.wait_for(10s), std::future_status::ready);
  ASSERT_TRUE(next.get());
  // The expected order is arrival, departure, arrival.
  ASSERT_TRUE(watch_.wait_for(3));
  auto ev = watch_.events();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_FALSE(ev[1].second);
  EXPECT_TRUE(ev[2].second);
  // All three notices carry the same path, so only their order tells the two devices apart. A
  // departure sent late would look as if the new device had left.
  for (const auto& e : ev) EXPECT_EQ(e.first.device_path, ev[0].first.device_path);
  EXPECT_EQ(kxsim::device_path("a"), ev[0].first.device_path);
}

// A timed disconnect belongs to the attachment its transfer ran on: when the
// device was unplugged and plugged again before it came due, it leaves the
// new attachment alone.
TEST_F(sim_test, timed_disconnect_spares_a_later_attachment) {
  // Long enough for the unplug and the second attachment to fit in before the first disconnect
  // comes due.
  const auto due = limit_ms(500);
  bool tried = false;
  // The unplug must catch the first read waiting on its disconnect (the
  // read then answers the unplug's code); a read that a loaded machine
  // started too late or left waiting too long gives another code: again.
  for (int attempt = 0; attempt < 5 && !tried; ++attempt) {
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(entry("a", "loopback")));
    auto first = open("a");
    ASSERT_TRUE(kxsim::inject("a", disconnect_fault(kxsim::disconnect::pipe, due)));
    auto reader = std::async(std::launch::async, [&first] {
      uint8_t b[64];
      int moved = 0;
      return first->bulk(0x86, b, 64, &moved, 0);
    });
    // An answer within this short wait means that the read did not stay blocked on its disconnect,
    // so the attempt proves nothing.
    if (reader.wait_for(limit_ms(50)) == std::future_status::ready) continue;
    ASSERT_TRUE(kxsim::unplug("a", kxsim::disconnect::io));
    // The codes tell the causes apart: io comes from the unplug, while pipe would mean that the
    // timed disconnect got there first.
    if (reader.get() != usbscan::LIBUSB_ERROR_IO) continue;
    tried = true;
    ASSERT_TRUE(kxsim::plug_again("a"));
    // The first disconnect comes due while this read waits on its own, due later.
    auto second = open("a");
    // Injected after the first fault and with the same delay, so it comes due later. Its own code,
    // nodev, shows which disconnect ended the read; the stale one would answer pipe.
    ASSERT_TRUE(kxsim::inject("a", disconnect_fault(kxsim::disconnect::nodev, due)));
    uint8_t b[64];
    int moved = 0;
    EXPECT_EQ(second->bulk(0x86, b, 64, &moved, 0), usbscan::LIBUSB_ERROR_NO_DEVICE);
  }
  // Without this check, five attempts that all missed the moment would pass without having tested
  // anything.
  EXPECT_TRUE(tried) << "the first read never waited on its disconnect";
}

// A model that answers on its own thread after a delay.
class timed_model final : public kxsim::model {
 public:
  std::vector<kxsim::interface_spec> interfaces() const override {
    kxsim::interface_spec itf;
    itf.endpoints = {{0x81, 2, 512, 0}, {0x02, 2, 512, 0}};
    return {itf};
  }
  kxsim::answer on_control(const kxsim::setup_packet&, std::vector<uint8_t>&) override {
    return kxsim::answer::stall;
  }
  // The first byte is both the delay in milliseconds and part of the echoed answer, and zero also
  // asks for an unplug. An empty write makes at() throw.
  kxsim::answer on_bulk_out(uint8_t, const std::vector<uint8_t>& data) override {
    caller = std::this_thread::get_id();
    // The lambda copies `data`, because the reference is only good for the length of this call and
    // the task runs later on another thread.
    port_->schedule(std::chrono::milliseconds(data.at(0)), [this, data] {
      worker = std::this_thread::get_id();
      port_->send(0x81, data);
      // The unplug comes after the send and ends the task, since on_detach() sets port_ to null
      // and nothing may use it afterwards.
      if (data.at(0) == 0) port_->unplug(kxsim::disconnect::nodev);
    });
    return kxsim::answer::ok;
  }
  // The port is borrowed from the device and kept only between attach and detach.
  void on_attach(kxsim::device_port& port) override {
    port_ = &port;
    ++attached;
  }
  void on_detach() override { port_ = nullptr; }
  kxsim::device_port* port_ = nullptr;
  std::thread::id caller, worker;
  int attached = 0;
};

TEST_F(sim_test, model_thread_runs_scheduled_work) {
  kxsim::device_spec spec;
  spec.id = "t";
  spec.vendor_id = 1;
  spec.product_id = 2;
  ASSERT_TRUE(kxsim::plug(spec, std::make_unique<timed_model>()));
  auto h = open("t");
  uint8_t cmd[1] = {30};
  int moved = 0;
  // Taken before the write, because the 30 ms start to run when the model schedules its answer
  // during that write.
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(h->bulk(0x02, cmd, 1, &moved, 1000), 0);
  uint8_t in[4];
  // This read can start before there is an answer. It then blocks until the model thread sends the
  // byte 30 back.
  ASSERT_EQ(h->bulk(0x81, in, 4, &moved, 2000), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 30ms);
  EXPECT_EQ(in[0], 30);
  kxsim::with_model("t", [](kxsim::model& m) {
    // The cast holds because "t" was plugged with a timed_model. Going through with_model() keeps
    // the look at its fields apart from hooks and tasks, which run under the same lock.
    auto& t = static_cast<timed_model&>(m);
    EXPECT_NE(t.caller, t.worker);
    EXPECT_EQ(t.attached, 1);
  });
  cmd[0] = 0;  // the device unplugs itself after answering
  ASSERT_EQ(h->bulk(0x02, cmd, 1, &moved, 1000), 0);
  // The second notice is the departure, sent without any unplug call from the test.
  ASSERT_TRUE(watch_.wait_for(2));
  EXPECT_FALSE(watch_.events()[1].second);
}

TEST_F(sim_test, command_language) {
  ASSERT_TRUE(kxsim::plug(entry("a", "loopback")));
  // The lines run in order on one device, so their results depend on those before: the plain
  // unplug fails because the device has just left, and the removal has to come last.
  const std::pair<const char*, bool> lines[] = {
      {"stall a 0x05 once", true},       {"timeout a ctl:0x63 always", true},
      {"short a 0x86 10 3", true},       {"partial a 0x86 4", true},
      {"busy a 0x05 2", true},           {"delay a 0x86 5", true},
      {"disconnect a 0x86 10 io", true}, {"open_error a access", true},
      {"clear a", true},                 {"violations a", true},
      {"send a 0x83 0102ff", true},      {"strict a off", true},
      {"unplug a pipe", true},           {"unplug a", false},
      {"plug a", true},                  {"replug a 2-3.4", true},
      {"plug a 1-7", true},              {"arrive a", true},
      {"hotplug off", true},             {"hotplug on", true},
      {"leave_unknown sim#vid_0001&pid_0002#5-5#{sim}", true},
      {"stall nobody 0x05", false},      {"stall a 0x05 sometimes", false},
      {"send a 0x83 0g", false},         {"replug a 0-1", false},
      {"frobnicate a", false},           {"", false},
      {"unplug a sideways", false},      {"remove a", true},
  };
  for (const auto& l : lines) {
    // Searching backwards from position 0 can match only at the start, so this tests whether the
    // answer begins with "ok".
    std::string answer = kxsim::execute(l.first);
    EXPECT_EQ(answer.rfind("ok", 0) == 0, l.second) << l.first << " -> " << answer;
  }
  // A removed device has no path, unlike one that was only unplugged.
  EXPECT_EQ(kxsim::device_path("a"), "");
}

TEST(paper_stack, loads_sheets_and_conditions) {
  kxsim::paper_stack stack;
  std::string error;
  ASSERT_TRUE(stack.load({{"sheets", 3}, {"size", "a5"}, {"dpi", 300}, {"color", false},
                          {"conditions", {{{"sheet", 2}, {"event", "jam"}}}}},
                         &error))
      << error;
  ASSERT_EQ(stack.size(), 3u);
  // A5 paper is 148 mm wide, and the size name is accepted in lower case.
  EXPECT_EQ(stack.top().width_mm, 148);
  kxsim::sheet s = stack.take();
  EXPECT_EQ(s.number, 1);
  EXPECT_FALSE(s.color);
  EXPECT_EQ(s.dpi, 300);
  // Sheets are numbered from 1, so the condition for sheet 2 shows up on the second take and
  // leaves one of the three.
  EXPECT_EQ(stack.take().event, "jam");
  EXPECT_EQ(stack.size(), 1u);
  // In order: an unknown size, a negative count, a condition on sheet 5 of 2, a count given as
  // text, and an array where an object is needed.
  const nlohmann::json bad[] = {
      {{"sheets", 2}, {"size", "Z9"}},
      {{"sheets", -1}},
      {{"sheets", 2}, {"conditions", {{{"sheet", 5}, {"event", "jam"}}}}},
      {{"sheets", "many"}},
      nlohmann::json::array()};
  for (const auto& b : bad) {
    EXPECT_FALSE(stack.load(b, &error)) << b.dump();
    // One sheet was left from the good load, so the first round also shows that a failed load
    // empties the stack instead of keeping the old sheets.
    EXPECT_TRUE(stack.empty());
  }
}

TEST(model_registry, unknown_model_and_bad_entry) {
  std::string error;
  EXPECT_FALSE(kxsim::plug(nlohmann::json{{"id", "x"}, {"model", "nothing"},
                                          {"vendor_id", 1}, {"product_id", 2}},
                           &error));
  EXPECT_NE(error.find("unknown model"), std::string::npos);
  // The model exists this time, but the entry has no vendor or product id. Only the presence of a
  // message is checked, not its wording.
  EXPECT_FALSE(kxsim::plug(nlohmann::json{{"id", "x"}, {"model", "loopback"}}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
