// usb_io over the emulator: the status mapping, the time-out growth, the
// interrupt packet check, the write loop, and transfers across an unplug.
#include <future>

#include "manager_fixture.h"
#include "usb/usb_status.h"

using namespace std::chrono_literals;
using kxsim::fault;
using kxsim::fault_kind;

namespace {

// Pins the mapping from libusb codes to the driver's own. The first eight rows have a status of
// their own. Negative codes without one, such as -1, -5 and the unknown -99, pass through
// unchanged, and a positive value counts as success, so 17 becomes 0.
TEST(usb_status, fourteen_rows) {
  const std::pair<int, int> rows[] = {
      {-11, SCANNER_ERR_INSUFFICIENT_MEMORY}, {-9, SCANNER_ERR_IO},
      {-8, SCANNER_ERR_OUT_OF_RANGE},         {-7, SCANNER_ERR_TIMEOUT},
      {-6, SCANNER_ERR_DEVICE_BUSY},          {-4, SCANNER_ERR_DEVICE_NOT_FOUND},
      {-3, SCANNER_ERR_ACCESS_DENIED},        {-2, SCANNER_ERR_INVALID_PARAMETER},
      {-1, -1}, {-5, -5}, {-10, -10}, {-12, -12}, {-99, -99}, {0, 0}, {17, 0}};
  // The input code is streamed into the message because the two compared numbers alone do not tell
  // which row failed.
  for (const auto& r : rows) EXPECT_EQ(usbscan::usb_status(r.first), r.second) << r.first;
}

// Sets only the kind, endpoint and byte count; the other members keep their defaults, and tests
// that need a count, delay or code set it on the returned object. For the partial kinds, `bytes`
// is how much moves before the fault strikes.
fault make(fault_kind kind, int endpoint, size_t bytes = 0) {
  fault f;
  f.kind = kind;
  f.endpoint = endpoint;
  f.bytes = bytes;
  return f;
}

class usb_io_test : public manager_fixture {};

// One fault and the call that must run into it. The endpoint inside `f` has to belong to the call
// chosen by `call`: 0 for control, 0x86 for bulk IN, 0x05 for bulk OUT and 0x83 for interrupt IN.
struct mapping_case {
  const char* name;
  fault f;
  int call;  // 0 control read, 1 bulk read, 2 bulk write, 3 interrupt read
  int status;
};

class usb_io_mapping : public manager_fixture,
                       public ::testing::WithParamInterface<mapping_case> {};

// The status is checked twice, as the call's return value and as last_error(), since a failed
// transfer must also leave its status on the object.
TEST_P(usb_io_mapping, injected_fault_gives_the_status) {
  const mapping_case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_device(registers_entry("dev")));
  ASSERT_TRUE(kxsim::inject("dev", c.f));
  uint8_t buf[64] = {1, 2, 3, 4};
  // The control read asks for 4 bytes. The interrupt read needs at least a full 64-byte packet of
  // room, or it would be refused before the fault is reached.
  int len = c.call == 0 ? 4 : 64;
  // No row expects -1000, so a `call` value outside the switch fails the test instead of passing
  // by chance.
  int rc = -1000;
  switch (c.call) {
    case 0: rc = io_->control_io(0xC0, 0x02, 7, 0, buf, &len); break;
    case 1: rc = io_->read_bulk(buf, &len); break;
    case 2: rc = io_->write_bulk(buf, &len); break;
    case 3: rc = io_->read_interrupt(buf, &len); break;
  }
  EXPECT_EQ(rc, c.status);
  EXPECT_EQ(io_->last_error(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    faults, usb_io_mapping,
    ::testing::Values(
        mapping_case{"control_stall", make(fault_kind::stall, 0), 0, SCANNER_ERR_IO},
        // A control transfer that timed out is a time-out, not a success.
        mapping_case{"control_timeout", make(fault_kind::timeout, 0), 0, SCANNER_ERR_TIMEOUT},
        mapping_case{"bulk_in_stall", make(fault_kind::stall, 0x86), 1, SCANNER_ERR_IO},
        mapping_case{"bulk_in_timeout", make(fault_kind::timeout, 0x86), 1, SCANNER_ERR_TIMEOUT},
        mapping_case{"bulk_out_stall", make(fault_kind::stall, 0x05), 2, SCANNER_ERR_IO},
        mapping_case{"bulk_out_busy_nothing_taken", make(fault_kind::busy, 0x05, 0), 2,
                     SCANNER_ERR_DEVICE_BUSY},
        mapping_case{"interrupt_stall", make(fault_kind::stall, 0x83), 3, SCANNER_ERR_IO},
        mapping_case{"interrupt_timeout", make(fault_kind::timeout, 0x83), 3,
                     SCANNER_ERR_TIMEOUT}),
    [](const ::testing::TestParamInfo<mapping_case>& info) { return std::string(info.param.name); });

// Each pass injects one open error and uses it up with one open. LIBUSB_ERROR_IO has no status of
// its own, so -1 comes back as it is. A failed open must leave `io` null and still give a text.
TEST_F(usb_io_test, open_failures_map_and_leave_nothing_open) {
  usbscan::libusb_device* dev = start_with(registers_entry("dev"));
  const std::pair<int, int> cases[] = {{usbscan::LIBUSB_ERROR_ACCESS, SCANNER_ERR_ACCESS_DENIED},
                                       {usbscan::LIBUSB_ERROR_BUSY, SCANNER_ERR_DEVICE_BUSY},
                                       {usbscan::LIBUSB_ERROR_IO, -1}};
  for (const auto& c : cases) {
    fault f;
    f.kind = fault_kind::open_error;
    f.code = c.first;
    kxsim::inject("dev", f);
    usb_io* io = nullptr;
    std::string text;
    EXPECT_EQ(usb_manager::instance()->open(dev, &io, &text), c.second);
    EXPECT_EQ(io, nullptr);
    EXPECT_FALSE(text.empty());
  }
  // The failed opens let go of the device: the next one succeeds.
  ASSERT_EQ(usb_manager::instance()->open(dev, &io_), 0);
}

// Each timed-out read multiplies the time-out by 1.5: 1500, 2250, 3375. Since the first read
// already yields 1500, a freshly opened device starts at 1000 ms.
TEST_F(usb_io_test, read_time_outs_grow_the_time_out) {
  ASSERT_NO_FATAL_FAILURE(open_device(registers_entry("dev")));
  fault f = make(fault_kind::timeout, 0x86);
  // One injected fault serves three reads in a row, one for each expected value.
  f.count = 3;
  kxsim::inject("dev", f);
  const uint32_t expected[] = {1500, 2250, 3375};
  for (uint32_t want : expected) {
    uint8_t buf[16];
    int len = 16;
    EXPECT_EQ(io_->read_bulk(buf, &len), SCANNER_ERR_TIMEOUT);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(io_->timeout(), want);
  }
  // set_timeout returns the value it replaces, here the one grown by the last read.
  EXPECT_EQ(io_->set_timeout(1000), 3375u);
  EXPECT_EQ(io_->timeout(), 1000u);
  // 9000 is still below the 10000 ms bound, so it grows once more to 13500 and is not cut to the
  // bound; the next time-out finds it above the bound and leaves it.
  io_->set_timeout(9000);
  f.count = 2;
  kxsim::inject("dev", f);
  uint8_t buf[16];
  int len = 16;
  io_->read_bulk(buf, &len);
  EXPECT_EQ(io_->timeout(), 13500u);
  io_->read_bulk(buf, &len);
  EXPECT_EQ(io_->timeout(), 13500u);  // 10000 ms or more: it stays
}

// A time-out does not discard data: of the 100 queued bytes, 30 arrive with the time-out status
// and the other 70 stay queued for the next read.
TEST_F(usb_io_test, timed_out_read_reports_the_bytes_received) {
  ASSERT_NO_FATAL_FAILURE(open_device(registers_entry("dev")));
  kxsim::send("dev", 0x86, std::vector<uint8_t>(100, 7));
  kxsim::inject("dev", make(fault_kind::partial_timeout, 0x86, 30));
  uint8_t buf[100];
  int len = 100;
  EXPECT_EQ(io_->read_bulk(buf, &len), SCANNER_ERR_TIMEOUT);
  EXPECT_EQ(len, 30);
  // The length is both input and output. The first read left 30 in it, so it must be set again or
  // the second read would ask for only 30 bytes.
  len = 100;
  EXPECT_EQ(io_->read_bulk(buf, &len), 0);
  EXPECT_EQ(len, 70);
}

// A buffer smaller than the endpoint's packet is refused up front: the length is set to the size
// needed, 64, and last_error() keeps its earlier value because no transfer took place.
TEST_F(usb_io_test, interrupt_buffer_below_packet_size) {
  ASSERT_NO_FATAL_FAILURE(open_device(registers_entry("dev")));
  // Drops what opening the device recorded, so the empty trace below speaks for read_interrupt
  // alone.
  kxsim::clear_trace();
  uint8_t buf[64];
  int len = 4;
  int before = io_->last_error();
  EXPECT_EQ(io_->read_interrupt(buf, &len), SCANNER_ERR_INSUFFICIENT_MEMORY);
  EXPECT_EQ(len, 64);
  EXPECT_EQ(io_->last_error(), before);
  EXPECT_TRUE(kxsim::trace("dev").empty());  // the device was not touched
  kxsim::send("dev", 0x83, {9, 8, 7});
  len = 64;
  EXPECT_EQ(io_->read_interrupt(buf, &len), 0);
  EXPECT_EQ(len, 3);
  kxsim::inject("dev", make(fault_kind::timeout, 0x83));
  len = 64;
  EXPECT_EQ(io_->read_interrupt(buf, &len), SCANNER_ERR_TIMEOUT);
  EXPECT_EQ(len, 0);
  // Here the buffer is large enough for a packet, but the device sends 100 bytes into 64, so the
  // overflow comes from the transfer itself and maps to the out-of-range status.
  kxsim::send("dev", 0x83, std::vector<uint8_t>(100, 1));  // larger than a packet
  len = 64;
  EXPECT_EQ(io_->read_interrupt(buf, &len), SCANNER_ERR_OUT_OF_RANGE);
}

// `faults` are met in the order listed, one per piece. `sent` is the length write_bulk reports
// back, also on failure, and `pieces` is the number of transfers the device sees.
struct write_case {
  const char* name;
  std::vector<fault> faults;
  int status;
  int sent;
  size_t pieces;
};

class usb_io_write : public manager_fixture, public ::testing::WithParamInterface<write_case> {};

TEST_P(usb_io_write, resends_the_rest_after_a_partial_piece) {
  const write_case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_device(loopback_entry("dev")));
  for (const auto& f : c.faults) kxsim::inject("dev", f);
  kxsim::clear_trace();
  std::vector<uint8_t> data(100);
  // Each byte holds its own index, so a piece that is resent, skipped or out of order shows up in
  // the final comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
  int len = 100;
  EXPECT_EQ(io_->write_bulk(data.data(), &len), c.status);
  EXPECT_EQ(len, c.sent);
  // Taken before the loopback is read back, so those reads cannot enter the count.
  EXPECT_EQ(kxsim::trace("dev").size(), c.pieces);
  // What arrived, in order, comes back on the loopback.
  std::vector<uint8_t> back;
  while (int(back.size()) < c.sent) {
    uint8_t buf[512];
    int got = 512;
    // Stops at the first failed read, so lost bytes end in a failed comparison rather than an
    // endless loop.
    if (io_->read_bulk(buf, &got) != 0) break;
    back.insert(back.end(), buf, buf + got);
  }
  EXPECT_EQ(back, std::vector<uint8_t>(data.begin(), data.begin() + c.sent));
}

// A time-out or busy status is retried only if the piece moved something. In three_pieces 40, 40
// and 20 bytes make up the 100; in nothing_moved_stops the second piece moves 0, so the write ends
// with the time-out and 40 bytes sent. A stall ends it whatever was sent before.
INSTANTIATE_TEST_SUITE_P(
    pieces, usb_io_write,
    ::testing::Values(
        write_case{"whole", {}, 0, 100, 1},
        write_case{"timeout_then_rest", {make(fault_kind::partial_timeout, 0x05, 40)}, 0, 100, 2},
        write_case{"busy_then_rest", {make(fault_kind::busy, 0x05, 10)}, 0, 100, 2},
        write_case{"three_pieces",
                   {make(fault_kind::partial_timeout, 0x05, 40),
                    make(fault_kind::busy, 0x05, 40)},
                   0, 100, 3},
        write_case{"nothing_moved_stops",
                   {make(fault_kind::partial_timeout, 0x05, 40),
                    make(fault_kind::partial_timeout, 0x05, 0)},
                   SCANNER_ERR_TIMEOUT, 40, 2},
        write_case{"stall_stops", {make(fault_kind::partial_timeout, 0x05, 40),
                                   make(fault_kind::stall, 0x05)},
                   SCANNER_ERR_IO, 40, 2}),
    [](const ::testing::TestParamInfo<write_case>& info) { return std::string(info.param.name); });

TEST_F(usb_io_test, control_without_data_stage_and_index_never_sent) {
  ASSERT_NO_FATAL_FAILURE(open_device(registers_entry("dev")));
  kxsim::clear_trace();
  uint8_t value[4] = {0x78, 0x56, 0x34, 0x12};
  int len = 4;
  // Request type 0x40 goes to the device and 0xC0 reads from it. Both calls use value 9, so the
  // second must return the bytes the first one wrote.
  ASSERT_EQ(io_->control_io(0x40, 0x01, 9, 0x55, value, &len), 0);
  EXPECT_EQ(len, 4);
  uint8_t back[4] = {};
  len = 4;
  ASSERT_EQ(io_->control_io(0xC0, 0x02, 9, 0x66, back, &len), 0);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>(value, value + 4));
  // The callers passed index 0x55 and 0x66, yet the device must see 0 in each setup packet.
  for (const auto& e : kxsim::trace("dev")) EXPECT_EQ(e.wIndex, 0);
  EXPECT_TRUE(kxsim::violations("dev").empty());
  len = 4;
  EXPECT_EQ(io_->control_io(0xC0, 0x02, 9, 0, back, nullptr), SCANNER_ERR_INVALID_PARAMETER);
}

// The read runs on a thread of its own while this one sends a control transfer and then unplugs,
// which shows that a blocked read does not hold up other calls on the same object.
TEST_F(usb_io_test, unplug_wakes_a_blocked_read_with_device_not_found) {
  ASSERT_NO_FATAL_FAILURE(open_device(registers_entry("dev")));
  // Far longer than the limits below, so a read that ends in time can only have been woken by the
  // unplug.
  io_->set_timeout(10000);
  auto reader = std::async(std::launch::async, [this] {
    uint8_t buf[64];
    int len = 64;
    return io_->read_bulk(buf, &len);
  });
  // A control transfer gets through while the read blocks.
  uint8_t value[4] = {1, 0, 0, 0};
  int len = 4;
  EXPECT_EQ(io_->control_io(0x40, 0x01, 3, 0, value, &len), 0);
  // A zero wait only polls: the read must still be blocked here, or the unplug would have nothing
  // to wake.
  EXPECT_EQ(reader.wait_for(0ms), std::future_status::timeout);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(kxsim::unplug("dev", kxsim::disconnect::nodev));
  // Woken by the unplug, long before the read's own 10 s time-out.
  ASSERT_EQ(reader.wait_for(5000ms), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, limit_ms(2000));
  EXPECT_EQ(reader.get(), SCANNER_ERR_DEVICE_NOT_FOUND);
  // Later transfers answer "device not found" too.
  uint8_t buf[64];
  int n = 64;
  EXPECT_EQ(io_->read_bulk(buf, &n), SCANNER_ERR_DEVICE_NOT_FOUND);
}

// The transfer hit by the disconnect reports the code the device gave, unmapped; the next one
// finds the device gone and gets the device-not-found status.
TEST_F(usb_io_test, disconnect_mid_transfer_with_io_code_passes_unmapped) {
  ASSERT_NO_FATAL_FAILURE(open_device(registers_entry("dev")));
  fault f = make(fault_kind::disconnect, 0x86);
  f.how = kxsim::disconnect::io;
  f.delay = 20ms;
  kxsim::inject("dev", f);
  uint8_t buf[64];
  int len = 64;
  EXPECT_EQ(io_->read_bulk(buf, &len), -1);  // LIBUSB_ERROR_IO is not in the table
  EXPECT_EQ(len, 0);
  len = 64;
  EXPECT_EQ(io_->read_bulk(buf, &len), SCANNER_ERR_DEVICE_NOT_FOUND);
}

// After close() the transfer calls return the stored last error without reaching the device. It is
// 0 right after a clean close, so the test stores a distinct status to recognise it in each
// answer.
TEST_F(usb_io_test, closed_object_answers_its_last_error) {
  ASSERT_NO_FATAL_FAILURE(open_device(registers_entry("dev")));
  io_->close();
  EXPECT_EQ(io_->last_error(), 0);
  io_->set_last_error(SCANNER_ERR_DEVICE_NOT_FOUND);
  kxsim::clear_trace();
  uint8_t buf[64];
  int len = 64;
  EXPECT_EQ(io_->read_bulk(buf, &len), SCANNER_ERR_DEVICE_NOT_FOUND);
  EXPECT_EQ(io_->write_bulk(buf, &len), SCANNER_ERR_DEVICE_NOT_FOUND);
  EXPECT_EQ(io_->read_interrupt(buf, &len), SCANNER_ERR_DEVICE_NOT_FOUND);
  EXPECT_EQ(io_->control_io(0xC0, 2, 0, 0, buf, &len), SCANNER_ERR_DEVICE_NOT_FOUND);
  EXPECT_TRUE(kxsim::trace("dev").empty());
}

// A device with the interrupt endpoint at 0x84 and a second bulk IN that
// must not replace the first.
class odd_endpoints final : public kxsim::model {
 public:
  // Each endpoint lists address, transfer type (1 isochronous, 2 bulk, 3 interrupt), packet size
  // and interval. The interface numbers 3 and 5 differ from their positions 0 and 1, so a mix-up
  // of the two is visible.
  std::vector<kxsim::interface_spec> interfaces() const override {
    kxsim::interface_spec a, b;
    a.number = 3;
    a.endpoints = {{0x84, 3, 16, 1}, {0x81, 2, 512, 0}};
    b.number = 5;
    b.endpoints = {{0x82, 2, 512, 0}, {0x01, 2, 512, 0}, {0x87, 1, 64, 1}};
    return {a, b};
  }
  kxsim::answer on_control(const kxsim::setup_packet&, std::vector<uint8_t>&) override {
    return kxsim::answer::ok;
  }
};

TEST_F(usb_io_test, endpoint_table_first_of_each_kind_wins) {
  kxsim::device_spec spec;
  spec.id = "odd";
  spec.vendor_id = kx::edition::brand_vendor_id;
  spec.product_id = 0x1234;
  ASSERT_TRUE(kxsim::plug(spec, std::make_unique<odd_endpoints>()));
  usb_manager::instance()->register_hotplug(&record_usb_event, &log_);
  ASSERT_TRUE(log_.wait_for(1));
  ASSERT_EQ(usb_manager::instance()->open(log_.events()[0].dev, &io_), 0);
  EXPECT_EQ(io_->endpoint_entry(usbscan::LIBUSB_TRANSFER_TYPE_INTERRUPT, true).address, 0x84);
  EXPECT_EQ(io_->endpoint_entry(usbscan::LIBUSB_TRANSFER_TYPE_INTERRUPT, true).max_packet, 16);
  auto bulk_in = io_->endpoint_entry(usbscan::LIBUSB_TRANSFER_TYPE_BULK, true);
  // The bulk IN 0x82 on the second interface comes later and must not displace 0x81.
  EXPECT_EQ(bulk_in.address, 0x81);
  EXPECT_EQ(bulk_in.iface, 0);  // the position, not the interface number 3
  // The claim of position 0 is counted on this row, although the interrupt endpoint 0x84 lies on
  // the same interface.
  EXPECT_EQ(bulk_in.claimed, 1);
  auto bulk_out = io_->endpoint_entry(usbscan::LIBUSB_TRANSFER_TYPE_BULK, false);
  EXPECT_EQ(bulk_out.address, 0x01);
  EXPECT_EQ(bulk_out.iface, 1);
  // Interface 1 was counted with the isochronous row already.
  EXPECT_EQ(bulk_out.claimed, 0);
  auto iso_in = io_->endpoint_entry(usbscan::LIBUSB_TRANSFER_TYPE_ISOCHRONOUS, true);
  EXPECT_EQ(iso_in.address, 0x87);
  EXPECT_EQ(iso_in.claimed, 1);
}

// Missing endpoints do not make open() fail; each transfer is refused instead, and the refusal is
// not stored in last_error().
TEST_F(usb_io_test, device_without_endpoints_opens_and_refuses_transfers) {
  nlohmann::json entry = loopback_entry("bare");
  entry["endpoints"] = false;
  ASSERT_NO_FATAL_FAILURE(open_device(entry));
  uint8_t buf[64];
  int len = 64;
  EXPECT_EQ(io_->read_bulk(buf, &len), SCANNER_ERR_DEVICE_NOT_SUPPORT);
  EXPECT_EQ(io_->write_bulk(buf, &len), SCANNER_ERR_DEVICE_NOT_SUPPORT);
  EXPECT_EQ(io_->read_interrupt(buf, &len), SCANNER_ERR_DEVICE_NOT_SUPPORT);
  EXPECT_EQ(io_->last_error(), 0);
}

TEST_F(usb_io_test, malformed_descriptors_give_no_endpoints_not_a_crash) {
  kxsim::device_spec spec;
  spec.id = "broken";
  spec.vendor_id = kx::edition::brand_vendor_id;
  spec.product_id = 0x4321;
  // The configuration claims 65535 bytes but holds 28, and its interface claims three endpoints.
  // Only 0x81 is complete; the next descriptor has length 0, so a parser that advances by that
  // length would never move on.
  spec.raw_configs = {{9, 2, 0xFF, 0xFF, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 3, 0xFF, 0, 0, 0, 7, 5,
                       0x81, 2, 0, 2, 0, 0, 5, 0x02}};
  // The raw bytes take the place of the model's interfaces: otherwise bulk OUT would be 0x01
  // below, not 0xFF, the address of an empty row.
  ASSERT_TRUE(kxsim::plug(spec, std::make_unique<odd_endpoints>()));
  usb_manager::instance()->register_hotplug(&record_usb_event, &log_);
  ASSERT_TRUE(log_.wait_for(1));
  ASSERT_EQ(usb_manager::instance()->open(log_.events()[0].dev, &io_), 0);
  EXPECT_EQ(io_->endpoint_entry(usbscan::LIBUSB_TRANSFER_TYPE_BULK, true).address, 0x81);
  EXPECT_EQ(io_->endpoint_entry(usbscan::LIBUSB_TRANSFER_TYPE_BULK, false).address, 0xFF);
}

}  // namespace
