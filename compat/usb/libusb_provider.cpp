// The provider over libusb-1.0. The only file of the back end that sees
// libusb's own header besides the api table.
#include <libusb-1.0/libusb.h>

#include <cstdio>
#include <mutex>

#include "libusb_api.h"

namespace usbscan {

// Implements the provider and its open device handles on top of a libusb_api table. Devices are
// passed around as plain usb_device_info records, not as libusb pointers: describe builds the
// record, and device_ref later lists the bus again to find the device with the same path. A handle
// from open shares ownership of its provider, so the libusb context outlives every open handle.
// Hotplug events come in through pump, which runs libusb's event handling, and go on to the sink
// given to start_events. Error codes are returned as libusb gives them, which the assertion here
// makes possible.
static_assert(::LIBUSB_ERROR_IO == -1 && ::LIBUSB_ERROR_NO_DEVICE == -4 &&
                  ::LIBUSB_ERROR_TIMEOUT == -7 && ::LIBUSB_ERROR_PIPE == -9 &&
                  ::LIBUSB_ERROR_OTHER == -99,
              "our codes pass libusb's through unchanged");

const libusb_api& real_libusb_api() {
  // Filled by position, in the field order of libusb_api. Neighbours such as claim_interface and
  // release_interface have the same type, so swapping them would still compile and call the wrong
  // function.
  static const libusb_api api = {
      libusb_init,
      libusb_exit,
      libusb_get_device_list,
      libusb_free_device_list,
      libusb_ref_device,
      libusb_unref_device,
      libusb_get_device_descriptor,
      libusb_get_config_descriptor,
      libusb_free_config_descriptor,
      libusb_get_bus_number,
      libusb_get_port_numbers,
      libusb_get_device_address,
      libusb_has_capability,
      libusb_hotplug_register_callback,
      libusb_hotplug_deregister_callback,
      libusb_handle_events_timeout_completed,
      libusb_interrupt_event_handler,
      libusb_open,
      libusb_close,
      libusb_set_auto_detach_kernel_driver,
      libusb_claim_interface,
      libusb_release_interface,
      libusb_clear_halt,
      libusb_control_transfer,
      libusb_bulk_transfer,
      libusb_interrupt_transfer,
  };
  return api;
}

namespace {

// USB descriptors are little-endian: 0x0210 is written as 10 02 on any host.
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

// Rebuilds the 18-byte device descriptor field by field, because the struct holds its 16-bit
// values in host order.
std::vector<uint8_t> device_bytes(const libusb_device_descriptor& d) {
  std::vector<uint8_t> out{d.bLength, d.bDescriptorType};
  put16(out, d.bcdUSB);
  out.insert(out.end(), {d.bDeviceClass, d.bDeviceSubClass, d.bDeviceProtocol,
                         d.bMaxPacketSize0});
  put16(out, d.idVendor);
  put16(out, d.idProduct);
  put16(out, d.bcdDevice);
  out.insert(out.end(), {d.iManufacturer, d.iProduct, d.iSerialNumber, d.bNumConfigurations});
  return out;
}

// libusb hands configurations parsed; the back end parses raw bytes, so the
// configuration is written back in wire form.
std::vector<uint8_t> config_bytes(const libusb_config_descriptor& c) {
  // The two zeros hold the place of the total length, which is known only after everything else is
  // written.
  std::vector<uint8_t> out{9, ::LIBUSB_DT_CONFIG, 0, 0, c.bNumInterfaces, c.bConfigurationValue,
                           c.iConfiguration, c.bmAttributes, c.MaxPower};
  for (int i = 0; i < c.bNumInterfaces; ++i) {
    const libusb_interface& itf = c.interface[i];
    // Every alternate setting is written, each followed by its own endpoints, as on the wire.
    for (int a = 0; a < itf.num_altsetting; ++a) {
      const libusb_interface_descriptor& alt = itf.altsetting[a];
      out.insert(out.end(), {9, ::LIBUSB_DT_INTERFACE, alt.bInterfaceNumber,
                             alt.bAlternateSetting, alt.bNumEndpoints, alt.bInterfaceClass,
                             alt.bInterfaceSubClass, alt.bInterfaceProtocol, alt.iInterface});
      for (int e = 0; e < alt.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& ep = alt.endpoint[e];
        out.insert(out.end(), {7, ::LIBUSB_DT_ENDPOINT, ep.bEndpointAddress, ep.bmAttributes});
        put16(out, ep.wMaxPacketSize);
        out.push_back(ep.bInterval);
      }
    }
  }
  // The length counts what was written here, not what the device reported, since extra descriptors
  // libusb keeps aside are not copied. One interface with two endpoints gives 9 + 9 + 2 * 7 = 32,
  // stored as 20 00.
  out[2] = uint8_t(out.size());
  out[3] = uint8_t(out.size() >> 8);
  return out;
}

class libusb_provider;

// An open device with its claimed interfaces. It owns h_ and gives it back in the destructor; the
// provider must be held by a shared_ptr, as owner_ shows.
class libusb_handle final : public device_handle {
 public:
  libusb_handle(std::shared_ptr<libusb_provider> owner, const libusb_api& api,
                libusb_device_handle* h, std::vector<int> claimed)
      : owner_(std::move(owner)), api_(api), h_(h), claimed_(std::move(claimed)) {}
  ~libusb_handle() override {
    // Interfaces are released while the handle is still open. owner_ is dropped only after this
    // body, so the context cannot be shut down before the close.
    for (int itf : claimed_) api_.release_interface(h_, itf);
    api_.close(h_);
  }
  // Returns the number of bytes moved, or a negative error code; bulk and interrupt return 0 on
  // success and report their count through transferred.
  int control(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length, unsigned timeout_ms) override {
    return api_.control_transfer(h_, type, request, value, index, data, length, timeout_ms);
  }
  // The count is cleared first, so a call that fails before moving data does not leave an old
  // value in it.
  int bulk(uint8_t ep, uint8_t* data, int length, int* transferred,
           unsigned timeout_ms) override {
    *transferred = 0;
    return api_.bulk_transfer(h_, ep, data, length, transferred, timeout_ms);
  }
  int interrupt(uint8_t ep, uint8_t* data, int length, int* transferred,
                unsigned timeout_ms) override {
    *transferred = 0;
    return api_.interrupt_transfer(h_, ep, data, length, transferred, timeout_ms);
  }
  // Synchronous libusb transfers take their time-out per call.
  void set_timeout(unsigned) override {}

 private:
  std::shared_ptr<libusb_provider> owner_;  // keeps the libusb context alive
  const libusb_api& api_;
  libusb_device_handle* h_;
  std::vector<int> claimed_;
};

class libusb_provider final : public provider,
                              public std::enable_shared_from_this<libusb_provider> {
 public:
  libusb_provider(const libusb_api& api, libusb_context* ctx) : api_(api), ctx_(ctx) {}
  // The callback registration belongs to the context, so it is removed before the context goes.
  ~libusb_provider() override {
    stop_events();
    api_.exit(ctx_);
  }

  std::string name() const override { return "libusb"; }

  // A device whose descriptor cannot be read is left out and does not fail the call. The records
  // hold copied values, so they stay usable after the list and its references are freed.
  int enumerate(std::vector<usb_device_info>& out) override {
    out.clear();
    libusb_device** list = nullptr;
    ssize_t n = api_.get_device_list(ctx_, &list);
    if (n < 0) return int(n);
    for (ssize_t i = 0; i < n; ++i) {
      usb_device_info info;
      if (describe(list[i], info)) out.push_back(std::move(info));
    }
    api_.free_device_list(list, 1);
    return 0;
  }

  bool has_hotplug() const override { return api_.has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0; }

  // Calling it again while registered returns 0 and keeps the first sink. The sink is stored
  // before registering, so an event that comes at once finds it; after a failed registration a
  // later call tries again.
  int start_events(event_sink sink) override {
    std::lock_guard<std::mutex> lock(events_lock_);
    if (registered_) return 0;
    sink_ = std::move(sink);
    // No LIBUSB_HOTPLUG_ENUMERATE: present devices come from the back end's
    // own rescan on its monitor thread.
    int rc = api_.hotplug_register_callback(
        ctx_, ::LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | ::LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, 0,
        LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        &libusb_provider::on_hotplug, this, &hotplug_handle_);
    registered_ = rc == 0;
    return rc;
  }

  // Does nothing when not registered, so the destructor may call it whether or not events were
  // started or already stopped.
  void stop_events() override {
    std::lock_guard<std::mutex> lock(events_lock_);
    if (!registered_) return;
    api_.hotplug_deregister_callback(ctx_, hotplug_handle_);
    registered_ = false;
    sink_ = nullptr;
  }

  // Handles events for at most 100 ms and returns, so the caller must loop and can check its run
  // flag between rounds; interrupt_pump ends the wait early.
  void pump(const std::atomic<bool>& run) override {
    if (!run) return;
    timeval tv{0, 100 * 1000};
    api_.handle_events_timeout_completed(ctx_, &tv, nullptr);
  }

  void interrupt_pump() override { api_.interrupt_event_handler(ctx_); }

  int read_descriptors(const usb_device_info& info, raw_descriptors& out) override {
    device_ref dev(*this, info);
    if (!dev.get()) return LIBUSB_ERROR_NO_DEVICE;
    libusb_device_descriptor d{};
    int rc = api_.get_device_descriptor(dev.get(), &d);
    if (rc != 0) return rc;
    out.device = device_bytes(d);
    out.configs.clear();
    for (uint8_t i = 0; i < d.bNumConfigurations; ++i) {
      libusb_config_descriptor* c = nullptr;
      // A configuration that cannot be read is skipped, so configs may hold fewer entries than the
      // device descriptor announces.
      if (api_.get_config_descriptor(dev.get(), i, &c) != 0 || !c) continue;
      out.configs.push_back(config_bytes(*c));
      api_.free_config_descriptor(c);
    }
    out.usb_address = address_of(dev.get());
    return 0;
  }

  // The device node itself: only a user who may open the device for
  // reading and writing can lock it.
  int lock(const usb_device_info& info, std::unique_ptr<device_lock>& out, std::string& holder,
           std::string& where) override {
    where = device_node(info);
    // device_node returns an empty name for a record with a negative USB address.
    if (where.empty()) return LIBUSB_ERROR_NO_DEVICE;
    // Never creates the file: a node that is gone gives LIBUSB_ERROR_NO_DEVICE.
    return lock_device_file(where, false, out, holder);
  }

  // Opens the device, claims the interfaces of its first configuration and hands them over to a
  // libusb_handle. Either all claims succeed or everything taken so far is undone and the failing
  // claim's code is returned.
  int open(const usb_device_info& info, std::unique_ptr<device_handle>& out) override {
    device_ref dev(*this, info);
    if (!dev.get()) return LIBUSB_ERROR_NO_DEVICE;
    libusb_device_handle* h = nullptr;
    int rc = api_.open(dev.get(), &h);
    if (rc != 0) return rc;
    // Must come before the claims: libusb then detaches a kernel driver when an interface is
    // claimed and attaches it again on release.
    api_.set_auto_detach_kernel_driver(h, 1);
    std::vector<int> claimed;
    std::vector<unsigned char> bulk_out;
    libusb_config_descriptor* c = nullptr;
    if (api_.get_config_descriptor(dev.get(), 0, &c) == 0 && c) {
      for (int i = 0; i < c->bNumInterfaces && rc == 0; ++i) {
        const libusb_interface& itf = c->interface[i];
        if (itf.num_altsetting < 1) continue;
        const libusb_interface_descriptor& alt = itf.altsetting[0];
        // Claimed by the interface's own number, not its position.
        rc = api_.claim_interface(h, alt.bInterfaceNumber);
        // Lists just the interfaces really claimed, so the clean-up and the handle's destructor
        // release no others.
        if (rc == 0) claimed.push_back(alt.bInterfaceNumber);
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
          const libusb_endpoint_descriptor& ep = alt.endpoint[e];
          // The low two bits of bmAttributes give the transfer type and bit 7 of the address the
          // direction: a bulk endpoint 0x02 is taken, 0x81 is an input and is not.
          if ((ep.bmAttributes & 3) == ::LIBUSB_TRANSFER_TYPE_BULK && !(ep.bEndpointAddress & 0x80))
            bulk_out.push_back(ep.bEndpointAddress);
        }
      }
      api_.free_config_descriptor(c);
    }
    // The descriptor is already freed here, on both outcomes; what is left to undo are the claims
    // and the handle.
    if (rc != 0) {
      for (int itf : claimed) api_.release_interface(h, itf);
      api_.close(h);
      return rc;
    }
    // A fresh start on the write pipe, as the still-image driver resets it.
    for (unsigned char ep : bulk_out) api_.clear_halt(h, ep);
    // shared_from_this needs a provider owned by a shared_ptr, which make_libusb_provider_with
    // ensures.
    out = std::make_unique<libusb_handle>(shared_from_this(), api_, h, std::move(claimed));
    return 0;
  }

 private:
  // A referenced libusb device found by its path, or null.
  class device_ref {
   public:
    device_ref(libusb_provider& p, const usb_device_info& info) : api_(p.api_) {
      libusb_device** list = nullptr;
      ssize_t n = api_.get_device_list(p.ctx_, &list);
      for (ssize_t i = 0; i < n && !dev_; ++i) {
        usb_device_info seen;
        // The path holds ids, bus and ports but not the device address, so a device plugged back
        // into the same port is found again under its new address. The reference is taken before
        // the list is freed, which would otherwise release the device.
        if (p.describe(list[i], seen) && seen.device_path == info.device_path)
          dev_ = api_.ref_device(list[i]);
      }
      if (n >= 0) api_.free_device_list(list, 1);
    }
    ~device_ref() {
      if (dev_) api_.unref_device(dev_);
    }
    device_ref(const device_ref&) = delete;
    device_ref& operator=(const device_ref&) = delete;
    libusb_device* get() const { return dev_; }

   private:
    const libusb_api& api_;
    libusb_device* dev_ = nullptr;
  };

  // Bus in the high byte, address in the low one: bus 3, device 12 gives 0x030C. device_node takes
  // it apart again.
  int32_t address_of(libusb_device* dev) const {
    return int32_t((api_.get_bus_number(dev) << 8) | api_.get_device_address(dev));
  }

  // Fills the record from the descriptor and the port chain; false means the descriptor could not
  // be read. Ids 1234 and abcd on bus 1, ports 2 and 4, give
  // "usb#vid_1234&pid_abcd#1-2.4#{libusb}" and port number 4.
  bool describe(libusb_device* dev, usb_device_info& info) const {
    libusb_device_descriptor d{};
    if (api_.get_device_descriptor(dev, &d) != 0) return false;
    uint8_t ports[8];
    int n = api_.get_port_numbers(dev, ports, 8);
    // An error or a device without ports, such as a root hub, gives an empty chain: port number 0
    // and a path with "0" in place of the ports.
    std::vector<uint8_t> chain(ports, ports + (n > 0 ? n : 0));
    info.device_path =
        make_device_path("usb", d.idVendor, d.idProduct, api_.get_bus_number(dev), chain, "libusb");
    info.vendor_id = d.idVendor;
    info.product_id = d.idProduct;
    info.port_number = chain.empty() ? 0 : chain.back();
    info.usb_address = address_of(dev);
    return true;
  }

  // Runs inside libusb's event handling: only describe and hand on.
  static int LIBUSB_CALL on_hotplug(libusb_context*, libusb_device* dev,
                                    libusb_hotplug_event event, void* self) {
    auto* p = static_cast<libusb_provider*>(self);
    usb_device_info info;
    if (p->describe(dev, info) && p->sink_)
      p->sink_(info, event == ::LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    // Zero keeps the callback registered; any other value would make libusb remove it.
    return 0;
  }

  const libusb_api& api_;
  // Owned: handed over by make_libusb_provider_with and passed to exit in the destructor.
  libusb_context* ctx_;
  std::mutex events_lock_;
  bool registered_ = false;
  // Meaningful only while registered_ is true.
  libusb_hotplug_callback_handle hotplug_handle_ = 0;
  event_sink sink_;
};

}  // namespace

// For 0x030C the result is "/dev/bus/usb/003/012"; both numbers are padded to three digits as the
// kernel names its nodes.
std::string device_node(const usb_device_info& info) {
  if (info.usb_address < 0) return std::string();
  char node[32];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", unsigned(info.usb_address >> 8) & 0xFFu,
                unsigned(info.usb_address) & 0xFFu);
  return node;
}

// Stores the code of init in error, when given, on success too. Returns null if init fails, and
// then there is no context to release.
std::shared_ptr<provider> make_libusb_provider_with(const libusb_api& api, int* error) {
  libusb_context* ctx = nullptr;
  int rc = api.init(&ctx);
  if (error) *error = rc;
  if (rc != 0) return nullptr;
  return std::make_shared<libusb_provider>(api, ctx);
}

std::shared_ptr<provider> make_libusb_provider(int* error) {
  return make_libusb_provider_with(real_libusb_api(), error);
}

}  // namespace usbscan
