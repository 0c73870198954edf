// One opened USB device of a scanner object: open, endpoints and transfers.
#include "usb_io.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "kx_scanner.h"
#include "lang.h"
#include "platform/scanner_log.h"
#include "usb_status.h"

using namespace usbscan;

namespace {
// Indexed by transfer type 0 to 4, like the rows of table_; the order must stay the same in both
// name arrays.
const char* const transfer_type_names[5] = {
    "LIBUSB_TRANSFER_TYPE_CONTROL", "LIBUSB_TRANSFER_TYPE_ISOCHRONOUS",
    "LIBUSB_TRANSFER_TYPE_BULK", "LIBUSB_TRANSFER_TYPE_INTERRUPT",
    "LIBUSB_TRANSFER_TYPE_BULK_STREAM"};
const char* const endpoint_kind_names[5] = {"control", "isochronous", "bulk", "interrupt",
                                            "bulk-stream"};

std::string hex_address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}
}  // namespace

// Takes its own reference on the device, which the destructor gives back, so the caller may drop
// its own afterwards.
usb_io::usb_io(libusb_context* ctx, libusb_device* dev, const libusb_device_descriptor& desc)
    : ctx_(ctx),
      dev_(libusb_ref_device(dev)),
      release_(desc.bcdUSB),
      vid_(desc.idVendor),
      pid_(desc.idProduct),
      last_error_(SCANNER_ERR_NOT_START) {}

// Private, so that owners end the object through release(). The handle is closed while the device
// reference is still held.
usb_io::~usb_io() {
  close();
  libusb_unref_device(dev_);
}

int usb_io::add_ref() { return ref_.fetch_add(1) + 1; }

// fetch_sub answers the old count, so of several threads releasing at once exactly one sees 1 and
// deletes. The result sits in a local because the members are gone by then.
int usb_io::release() {
  int left = ref_.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

bool usb_io::is_open() const {
  std::shared_lock<std::shared_mutex> lock(io_lock_);
  return handle_ != nullptr;
}

std::string usb_io::error_text() const {
  std::shared_lock<std::shared_mutex> lock(io_lock_);
  return error_text_;
}

// Answers a copy, which stays usable after a close has reset the table. The type must be 0 to 4;
// it indexes the table directly.
usb_io::endpoint usb_io::endpoint_entry(int type, bool in) const {
  std::shared_lock<std::shared_mutex> lock(io_lock_);
  return table_[type][in ? 0 : 1];
}

int usb_io::store(int status) {
  last_error_.store(status);
  return status;
}

// Called by open() with io_lock_ held exclusively. On success token_ holds the lock; on failure
// last_error_ and error_text_ tell why and the device is not opened.
bool usb_io::check_exclusive_use() {
  if (address_ == 0) {
    int address = libusb_get_device_address(dev_);
    // Bus and device number: two identical units on two buses differ.
    if (address > 0) address_ = uint16_t(address);
  }
  token_.reset();
  // Locked is the device itself (its node, or what stands for it): a process
  // that may not use the device cannot hold it against those who may.
  std::string holder, where;
  std::unique_ptr<device_lock> token;
  const int rc = libusb_lock_device(dev_, token, holder, where);
  log_printf(LOG_LEVEL_DEBUG, "exclusive-use lock of %s = %s\n", where.c_str(),
             libusb_error_name(rc));
  if (rc == 0) {
    token_ = std::move(token);
    return true;
  }
  std::string text;
  if (rc == LIBUSB_ERROR_BUSY) {
    last_error_.store(SCANNER_ERR_OPENED_BY_OTHER_PROCESS);
    // The holder's name is put in by search and replace, so the translated text never serves as a
    // format string. A translation without the placeholder is used as it stands.
    text = from_default_language("设备已经被进程 '%s' 占用", nullptr);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, holder);
  } else {
    last_error_.store(usb_status(rc));
    text = kx_scanner_err_description(last_error_.load());
    if (rc == LIBUSB_ERROR_ACCESS)
      log_printf(LOG_LEVEL_FATAL,
                 "No permission to use USB device %04x:%04x: a udev rule must grant this user "
                 "access to it.\n",
                 vid_, pid_);
  }
  error_text_ = text;
  log_printf(LOG_LEVEL_FATAL, "Open failed: %s\n", text.c_str());
  return false;
}

// Returns nothing: callers ask is_open() and then last_error(). Calling it on an open device
// changes nothing. The exclusive lock is taken before the back end's open, so a second process is
// turned away before it touches the device.
void usb_io::open() {
  std::unique_lock<std::shared_mutex> lock(io_lock_);
  if (handle_) return;
  if (!check_exclusive_use()) return;
  int rc = libusb_open(dev_, &handle_);
  log_printf(LOG_LEVEL_DEBUG, "call libusb_open(%s, %s) = %s\n", hex_address(dev_).c_str(),
             hex_address(handle_).c_str(), libusb_error_name(rc));
  if (rc == 0) {
    // Must come before claim_interfaces, which answers whatever last_error_ holds: an error left
    // from an earlier attempt would close the device again at once.
    last_error_.store(0);
    build_endpoint_table();
    if (claim_interfaces(true) != 0) {
      // close_locked stores 0 through claim_interfaces(false), so the reason for the failure is
      // saved around it.
      int keep = last_error_.load();
      close_locked();
      last_error_.store(keep);
    }
    return;
  }
  // A null handle is what is_open() and the transfers take for closed.
  handle_ = nullptr;
  last_error_.store(usb_status(rc));
  // The release is binary-coded decimal: 0x0210 prints as USB2.1.
  log_printf(LOG_LEVEL_FATAL, "Open USB%u.%u-%s failed: %s\n", unsigned(release_ >> 8),
             unsigned((release_ & 0xF0) >> 4), hex_address(dev_).c_str(), libusb_error_name(rc));
  if (rc == LIBUSB_ERROR_ACCESS)
    log_printf(LOG_LEVEL_FATAL,
               "No permission to use USB device %04x:%04x: a udev rule must grant this user "
               "access to it.\n",
               vid_, pid_);
  // Gives up exclusive use, so that a failed open does not keep other processes from the device.
  token_.reset();
  error_text_ = kx_scanner_err_description(last_error_.load());
}

// Fills one entry for each transfer type and direction from all configurations. Entries without an
// endpoint keep address 0xFF, which the transfers answer with SCANNER_ERR_DEVICE_NOT_SUPPORT; that
// is also the outcome when the device descriptor cannot be read.
void usb_io::build_endpoint_table() {
  for (auto& row : table_) row[0] = row[1] = endpoint();
  libusb_device_descriptor desc;
  if (libusb_get_device_descriptor(dev_, &desc) != 0) {
    log_printf(LOG_LEVEL_WARNING, "Get device descriptor of device(%s) failed.\n",
               hex_address(dev_).c_str());
    return;
  }
  bool found = false;
  for (uint8_t c = 0; c < desc.bNumConfigurations; ++c) {
    const libusb_config_descriptor* config = libusb_get_config_descriptor(dev_, c);
    if (!config) continue;
    for (size_t i = 0; i < config->interface.size(); ++i) {
      for (const auto& alt : config->interface[i].altsetting) {
        for (const auto& ep : alt.endpoint) {
          // The whole attribute byte becomes the row number, so values above the last row are
          // skipped to stay inside the table.
          if (ep.bmAttributes > LIBUSB_TRANSFER_TYPE_BULK_STREAM) continue;
          int type = ep.bmAttributes;
          log_printf(LOG_LEVEL_DEBUG, "Found endpoint(%x) for device(VID: %x, PID: %x) of %s\n",
                     ep.bEndpointAddress, vid_, pid_, endpoint_kind_names[type]);
          // Bit 7 of the address is the direction: 0x81 goes to the IN column 0, 0x02 to the OUT
          // column 1.
          endpoint& entry = table_[type][(ep.bEndpointAddress & 0x80) ? 0 : 1];
          // The first endpoint of a type and direction wins; later ones, also from other
          // configurations, are left out.
          if (entry.address != 0xFF) continue;
          // Keeps the direction bit and the four-bit endpoint number, and clears bits 4 to 6: 0x92
          // becomes 0x82.
          entry.address = uint8_t(ep.bEndpointAddress & 0x8F);
          entry.config = config->bConfigurationValue;
          // This is the position in the configuration's list, not bInterfaceNumber;
          // claim_interfaces compares these positions.
          entry.iface = uint8_t(i);
          entry.claimed = 0;
          entry.max_packet = ep.wMaxPacketSize;
          found = true;
          log_printf(LOG_LEVEL_DEBUG,
                     "    Endpoint address = 0x%02x, origin = 0x%02x, max packet: 0x%x\n",
                     entry.address, ep.bEndpointAddress, entry.max_packet);
        }
      }
    }
  }
  if (!found)
    log_printf(LOG_LEVEL_FATAL, "No endpoint has been found on device (VID: %x, PID: %x)\n",
               vid_, pid_);
}

// Bookkeeping only: it marks table entries and makes no back-end call. Releasing just clears the
// last error, as close_locked resets the marks together with the table.
int usb_io::claim_interfaces(bool claim) {
  if (!claim) {
    last_error_.store(0);
    return 0;
  }
  std::vector<uint8_t> counted;
  auto seen = [&](uint8_t itf) {
    for (uint8_t c : counted)
      if (c == itf) return true;
    return false;
  };
  for (int type = 0; type < 5; ++type) {
    endpoint& in = table_[type][0];
    endpoint& out = table_[type][1];
    // An interface is marked once, on the first entry that uses it. With bulk IN 0x81 and bulk OUT
    // 0x02 both on interface 0, only the IN entry gets claimed = 1.
    if (in.address != 0xFF && !seen(in.iface)) {
      in.claimed = 1;
      counted.push_back(in.iface);
      log_printf(LOG_LEVEL_DEBUG, "claimed %s interface %d\n", transfer_type_names[type],
                 in.iface);
    }
    if (out.address != 0xFF && out.iface != in.iface && !seen(out.iface)) {
      out.claimed = 1;
      counted.push_back(out.iface);
      log_printf(LOG_LEVEL_DEBUG, "claimed %s interface %d\n", transfer_type_names[type],
                 out.iface);
    }
  }
  return last_error_.load();
}

int usb_io::control_io(uint8_t type, uint8_t request, uint16_t value, uint16_t index, void* data,
                       int* length) {
  (void)index;  // accepted, never sent: the request always carries index 0
  // Shared, so transfers may run side by side, while the handle cannot be closed under them.
  std::shared_lock<std::shared_mutex> lock(io_lock_);
  if (!handle_) return last_error_.load();
  if (!length) return SCANNER_ERR_INVALID_PARAMETER;
  // The length field of a control request has 16 bits, so *length must lie between 0 and 65535.
  int rc = libusb_control_transfer(handle_, type, request, value, 0, static_cast<uint8_t*>(data),
                                   uint16_t(*length), timeout_.load());
  // A positive result is the number of bytes moved. Zero and the negative error codes take the
  // path below, with *length set to 0.
  if (rc > 0) {
    *length = rc;
    return store(0);
  }
  *length = 0;
  log_printf(LOG_LEVEL_DEBUG, "libusb_control_transfer(%x, %x, %d, %d) = %s\n", type, request,
             value, 0, libusb_error_name(rc));
  return store(usb_status(rc));
}

// On entry *length is the room in data, on return the bytes that arrived, on failure too: if 512
// of 4096 bytes came before a time-out, it is 512.
int usb_io::read_bulk(void* data, int* length) {
  std::shared_lock<std::shared_mutex> lock(io_lock_);
  if (!handle_) return last_error_.load();
  const endpoint& ep = table_[LIBUSB_TRANSFER_TYPE_BULK][0];
  if (ep.address == 0xFF) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  if (!length) return SCANNER_ERR_INVALID_PARAMETER;
  int count = 0;
  int rc = libusb_bulk_transfer(handle_, ep.address, static_cast<uint8_t*>(data), *length, &count,
                                timeout_.load());
  if (rc != 0)
    log_printf(LOG_LEVEL_DEBUG, "read_bulk(%x, %d/%d) = %s\n", ep.address, count, *length,
               libusb_error_name(rc));
  // The back end reports the bytes that really arrived; every read time-out
  // lengthens the next wait, up to a bound.
  if (rc == LIBUSB_ERROR_TIMEOUT) {
    // From 1000 ms the steps are 1500, 2250, 3375, 5062, 7593 and 11389; the last is past 10000,
    // so growth ends there.
    uint32_t old = timeout_.load();
    if (old < 10000) {
      uint32_t grown = uint32_t(old * 1.5);
      timeout_.store(grown);
      log_printf(LOG_LEVEL_DEBUG,
                 "    Read full length, we consider it as success, and increament timeout from "
                 "%d to %d\n",
                 int(old), int(grown));
    }
  }
  *length = count;
  return store(usb_status(rc));
}

// Sends the rest again after a time-out or busy result, as long as bytes keep moving. *length
// returns the total sent, and the status is that of the last piece.
int usb_io::write_bulk(void* data, int* length) {
  std::shared_lock<std::shared_mutex> lock(io_lock_);
  if (!handle_) return last_error_.load();
  const endpoint& ep = table_[LIBUSB_TRANSFER_TYPE_BULK][1];
  if (ep.address == 0xFF) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  if (!length) return SCANNER_ERR_INVALID_PARAMETER;
  auto* bytes = static_cast<uint8_t*>(data);
  const int wanted = *length;
  int piece = 0;
  int rc = usb_status(libusb_bulk_transfer(handle_, ep.address, bytes, wanted, &piece,
                                           timeout_.load()));
  int total = piece;
  // If 600 of 1000 bytes went out before a time-out, the next call sends 400 from offset 600. A
  // call that moves nothing ends the loop, so a stalled device cannot hold it forever.
  while (total < wanted && (rc == SCANNER_ERR_TIMEOUT || rc == SCANNER_ERR_DEVICE_BUSY) &&
         piece > 0) {
    // Without the reset, a call that leaves the count alone would have the previous piece added
    // twice.
    piece = 0;
    rc = usb_status(libusb_bulk_transfer(handle_, ep.address, bytes + total, wanted - total,
                                         &piece, timeout_.load()));
    total += piece;
  }
  *length = total;
  return store(rc);
}

int usb_io::read_interrupt(void* data, int* length) {
  std::shared_lock<std::shared_mutex> lock(io_lock_);
  if (!handle_) return last_error_.load();
  const endpoint& ep = table_[LIBUSB_TRANSFER_TYPE_INTERRUPT][0];
  if (ep.address == 0xFF) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  if (!length) return SCANNER_ERR_INVALID_PARAMETER;
  // A packet larger than the buffer would overflow the transfer, so nothing is read. *length
  // returns the size needed, for instance 64 when 16 was given, and the caller can try again; the
  // last error stays as it was.
  if (*length < int(ep.max_packet)) {
    *length = ep.max_packet;
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  }
  int count = 0;
  int rc = libusb_interrupt_transfer(handle_, ep.address, static_cast<uint8_t*>(data), *length,
                                     &count, timeout_.load());
  int status = store(usb_status(rc));
  *length = count;
  return status;
}

// Works on a closed device too: the value is kept and later transfers load it. Answers the
// previous time-out, so a caller can put it back.
uint32_t usb_io::set_timeout(uint32_t ms) {
  std::shared_lock<std::shared_mutex> lock(io_lock_);
  uint32_t old = timeout_.exchange(ms);
  if (handle_) libusb_set_timeout(handle_, ms);
  return old;
}

int usb_io::close() {
  std::unique_lock<std::shared_mutex> lock(io_lock_);
  close_locked();
  return 0;
}

// The caller holds io_lock_ exclusively. open() uses this instead of close(), because the mutex is
// not recursive and locking it again would deadlock.
void usb_io::close_locked() {
  token_.reset();
  if (handle_) {
    claim_interfaces(false);
    libusb_close(handle_);
    handle_ = nullptr;
  }
  // Fresh entries have address 0xFF and claimed 0, which also undoes the claim marks.
  for (auto& row : table_) row[0] = row[1] = endpoint();
}
