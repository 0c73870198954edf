// One reference-counted USB device of the back end.
#include "usbscan_device.h"

namespace usbscan {

usbscan_device* usbscan_device::create(std::shared_ptr<provider> p,
                                       const usb_device_info& info) {
  return new usbscan_device(std::move(p), info);
}

usbscan_device::usbscan_device(std::shared_ptr<provider> p, const usb_device_info& info)
    : provider_(std::move(p)), info_(info) {
  // The path is parsed only when both ids are zero; a single nonzero id keeps the pair as given.
  if (!info_.vendor_id && !info_.product_id)
    parse_vid_pid(info_.device_path, info_.vendor_id, info_.product_id);
}

void usbscan_device::unref() {
  // fetch_sub returns the old count, so 1 means this was the last reference. The acquire-release
  // order makes the other threads' writes visible before the delete.
  if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// Returns a copy, so the caller can use it without the lock while refresh_from changes the
// original.
usb_device_info usbscan_device::info() const {
  std::lock_guard<std::mutex> lock(state_lock_);
  return info_;
}

// Takes state_lock_, which is not recursive, so the methods below call it before they lock.
// Results are stored only after the device descriptor has parsed; a failure leaves the old state
// and the next call tries again.
bool usbscan_device::read_descriptors() {
  std::lock_guard<std::mutex> lock(state_lock_);
  if (descriptors_read_) return true;
  raw_descriptors raw;
  if (provider_->read_descriptors(info_, raw) != 0) return false;
  libusb_device_descriptor d;
  if (!parse_device_descriptor(raw.device.data(), raw.device.size(), d)) return false;
  std::vector<libusb_config_descriptor> configs;
  for (const auto& c : raw.configs) parse_config_descriptor(c.data(), c.size(), configs);
  device_desc_ = d;
  configs_ = std::move(configs);
  // A negative address means the provider gave none, so the known one is kept.
  if (raw.usb_address >= 0) info_.usb_address = raw.usb_address;
  descriptors_read_ = true;
  return true;
}

libusb_device_descriptor usbscan_device::device_descriptor() {
  if (online()) read_descriptors();
  std::lock_guard<std::mutex> lock(state_lock_);
  // Descriptors read before a departure are still returned while the device is offline.
  if (descriptors_read_) return device_desc_;
  libusb_device_descriptor d;
  d.bLength = 18;
  d.bDescriptorType = LIBUSB_DT_DEVICE;
  d.bcdUSB = 0x0200;
  d.bDeviceClass = 255;
  d.bDeviceSubClass = 6;
  d.idVendor = uint16_t(info_.vendor_id);
  d.idProduct = uint16_t(info_.product_id);
  d.bNumConfigurations = 1;
  return d;
}

// The pointer refers into configs_ and is valid only until refresh_from drops the descriptors or
// the device is destroyed.
const libusb_config_descriptor* usbscan_device::config(uint8_t index) {
  read_descriptors();
  std::lock_guard<std::mutex> lock(state_lock_);
  return index < configs_.size() ? &configs_[index] : nullptr;
}

int usbscan_device::address() {
  read_descriptors();
  std::lock_guard<std::mutex> lock(state_lock_);
  return info_.usb_address;
}

int usbscan_device::lock(std::unique_ptr<device_lock>& out, std::string& holder,
                         std::string& where) {
  if (!online()) return LIBUSB_ERROR_NO_DEVICE;
  read_descriptors();  // the address comes with them
  return provider_->lock(info(), out, holder, where);
}

int usbscan_device::open(libusb_device_handle** out) {
  *out = nullptr;
  if (!online()) return LIBUSB_ERROR_NO_DEVICE;
  read_descriptors();
  std::lock_guard<std::mutex> lock(state_lock_);
  // A device has at most one registered open; a second gets busy until forget or a refresh clears
  // it.
  if (open_) return LIBUSB_ERROR_BUSY;
  std::unique_ptr<device_handle> io;
  int rc = provider_->open(info_, io);
  // If the device left during the attempt, its absence is reported instead of the provider's
  // error.
  if (rc != 0) return online() ? rc : LIBUSB_ERROR_NO_DEVICE;
  auto* h = new libusb_device_handle;
  ref();
  h->dev = this;
  h->io = std::move(io);
  open_ = h;
  *out = h;
  return 0;
}

void usbscan_device::forget(libusb_device_handle* h) {
  std::lock_guard<std::mutex> lock(state_lock_);
  // A refresh may have detached h and a newer open may be registered by now; that one must stay.
  if (open_ == h) open_ = nullptr;
}

void usbscan_device::drop_descriptors_locked() {
  if (open_) {
    // Waits for running transfers while state_lock_ is held, so a thread holding the guard must
    // not call a method that takes state_lock_. Only io is closed; the handle object and its
    // device reference remain with the holder.
    std::unique_lock<std::shared_mutex> guard(open_->guard);
    open_->io.reset();
    open_ = nullptr;
  }
  descriptors_read_ = false;
  configs_.clear();
  device_desc_ = libusb_device_descriptor();
}

void usbscan_device::refresh_from(const usbscan_device& other) {
  // Copied before this device is locked, so the two state locks are never held together.
  usb_device_info fresh = other.info();
  std::lock_guard<std::mutex> lock(state_lock_);
  drop_descriptors_locked();
  info_.device_path = fresh.device_path;
  info_.driver_key = fresh.driver_key;
  info_.description = fresh.description;
  info_.hub_path = fresh.hub_path;
  info_.vendor_id = fresh.vendor_id;
  info_.product_id = fresh.product_id;
  info_.port_number = fresh.port_number;
  info_.usb_address = fresh.usb_address;
}

}  // namespace usbscan
