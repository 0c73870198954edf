// Reading a device's descriptors into the back end's owning records.
#include "usb_descriptors.h"

#include "usb_codes.h"

namespace usbscan {

namespace {
// Both bytes widen to int before the shift, so nothing is lost and the host's byte order does not
// matter: bytes 34 12 give 0x1234.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
}  // namespace

// Checks the bytes received as well as the length the descriptor declares. A longer descriptor is
// accepted and its tail ignored; on false, out is left untouched.
bool parse_device_descriptor(const uint8_t* data, size_t size, libusb_device_descriptor& out) {
  if (!data || size < 18 || data[0] < 18 || data[1] != LIBUSB_DT_DEVICE) return false;
  out.bLength = data[0];
  out.bDescriptorType = data[1];
  out.bcdUSB = le16(data + 2);
  out.bDeviceClass = data[4];
  out.bDeviceSubClass = data[5];
  out.bDeviceProtocol = data[6];
  out.bMaxPacketSize0 = data[7];
  out.idVendor = le16(data + 8);
  out.idProduct = le16(data + 10);
  out.bcdDevice = le16(data + 12);
  out.iManufacturer = data[14];
  out.iProduct = data[15];
  out.iSerialNumber = data[16];
  out.bNumConfigurations = data[17];
  return true;
}

size_t parse_config_descriptor(const uint8_t* data, size_t size,
                               std::vector<libusb_config_descriptor>& out) {
  if (!data) return 0;
  size_t added = 0;
  size_t total = size;
  // Both point into vectors. config is taken anew after each emplace_back, which may move the
  // records; itf stays valid because the interface list is reserved up front and never outgrows
  // bNumInterfaces.
  libusb_config_descriptor* config = nullptr;
  libusb_interface_descriptor* itf = nullptr;
  for (size_t pos = 0; pos + 2 <= total;) {
    const uint8_t* d = data + pos;
    size_t len = d[0];
    // A length of 0 would keep pos in place for good, and a length past the end would let the
    // cases below read outside the buffer.
    if (len < 2 || len > total - pos) break;
    switch (d[1]) {
      case LIBUSB_DT_CONFIG:
        if (len < 9) break;
        out.emplace_back();
        config = &out.back();
        itf = nullptr;
        ++added;
        config->bLength = d[0];
        config->bDescriptorType = d[1];
        config->wTotalLength = le16(d + 2);
        config->bNumInterfaces = d[4];
        config->bConfigurationValue = d[5];
        config->iConfiguration = d[6];
        config->bmAttributes = d[7];
        config->MaxPower = d[8];
        config->interface.reserve(config->bNumInterfaces);
        // The first configuration bounds the walk by its declared length.
        if (added == 1 && config->wTotalLength >= 9 && config->wTotalLength < total)
          total = config->wTotalLength;
        break;
      case LIBUSB_DT_INTERFACE: {
        // Cleared before the checks, so that endpoints following a rejected interface are dropped
        // instead of joining the previous one.
        itf = nullptr;
        if (len < 9 || !config || config->interface.size() >= config->bNumInterfaces) break;
        libusb_interface entry;
        entry.num_altsetting = 1;
        entry.altsetting.emplace_back();
        libusb_interface_descriptor& alt = entry.altsetting.back();
        alt.bLength = d[0];
        alt.bDescriptorType = d[1];
        alt.bInterfaceNumber = d[2];
        alt.bAlternateSetting = d[3];
        alt.bNumEndpoints = d[4];
        alt.bInterfaceClass = d[5];
        alt.bInterfaceSubClass = d[6];
        alt.bInterfaceProtocol = d[7];
        alt.iInterface = d[8];
        alt.endpoint.reserve(alt.bNumEndpoints);
        config->interface.push_back(std::move(entry));
        itf = &config->interface.back().altsetting.back();
        break;
      }
      case LIBUSB_DT_ENDPOINT: {
        // The break leaves only the switch, so the walk goes on with the next descriptor.
        if (len < 7 || !itf || itf->endpoint.size() >= itf->bNumEndpoints) break;
        libusb_endpoint_descriptor ep;
        ep.bLength = d[0];
        ep.bDescriptorType = d[1];
        ep.bEndpointAddress = d[2];
        ep.bmAttributes = d[3];
        ep.wMaxPacketSize = le16(d + 4);
        ep.bInterval = d[6];
        itf->endpoint.push_back(ep);
        break;
      }
      default:
        break;
    }
    // Lengths 9, 9, 7 and 7 put the descriptors at 0, 9, 18 and 25; with wTotalLength 32 in a
    // 64-byte buffer the walk ends at 32.
    pos += len;
  }
  return added;
}

}  // namespace usbscan
