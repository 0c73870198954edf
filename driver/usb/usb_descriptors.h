// Descriptor records of the back end in libusb 1.0's layout, with owning
// arrays in place of libusb's pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace usbscan {

struct libusb_device_descriptor {
  uint8_t bLength = 0;
  uint8_t bDescriptorType = 0;
  uint16_t bcdUSB = 0;
  uint8_t bDeviceClass = 0;
  uint8_t bDeviceSubClass = 0;
  uint8_t bDeviceProtocol = 0;
  uint8_t bMaxPacketSize0 = 0;
  uint16_t idVendor = 0;
  uint16_t idProduct = 0;
  uint16_t bcdDevice = 0;
  uint8_t iManufacturer = 0;
  uint8_t iProduct = 0;
  uint8_t iSerialNumber = 0;
  uint8_t bNumConfigurations = 0;
};

struct libusb_endpoint_descriptor {
  uint8_t bLength = 0;
  uint8_t bDescriptorType = 0;
  uint8_t bEndpointAddress = 0;
  uint8_t bmAttributes = 0;
  uint16_t wMaxPacketSize = 0;
  uint8_t bInterval = 0;
  uint8_t bRefresh = 0;
  uint8_t bSynchAddress = 0;
};

struct libusb_interface_descriptor {
  uint8_t bLength = 0;
  uint8_t bDescriptorType = 0;
  uint8_t bInterfaceNumber = 0;
  uint8_t bAlternateSetting = 0;
  uint8_t bNumEndpoints = 0;
  uint8_t bInterfaceClass = 0;
  uint8_t bInterfaceSubClass = 0;
  uint8_t bInterfaceProtocol = 0;
  uint8_t iInterface = 0;
  std::vector<libusb_endpoint_descriptor> endpoint;  // at most bNumEndpoints
};

struct libusb_interface {
  std::vector<libusb_interface_descriptor> altsetting;  // always one here
  int num_altsetting = 0;
};

struct libusb_config_descriptor {
  uint8_t bLength = 0;
  uint8_t bDescriptorType = 0;
  uint16_t wTotalLength = 0;
  uint8_t bNumInterfaces = 0;
  uint8_t bConfigurationValue = 0;
  uint8_t iConfiguration = 0;
  uint8_t bmAttributes = 0;
  uint8_t MaxPower = 0;
  std::vector<libusb_interface> interface;  // at most bNumInterfaces
};

// The 18-byte device descriptor; false when the bytes are too few or not one.
bool parse_device_descriptor(const uint8_t* data, size_t size, libusb_device_descriptor& out);

// Walks a configuration descriptor with its interfaces and endpoints into
// configuration records (appended to `out`). Device data: the walk stops at
// a length below 2, at a descriptor that runs past the buffer or past the
// declared total length, and descriptors too short for their type are
// skipped. Returns the number of configurations appended.
size_t parse_config_descriptor(const uint8_t* data, size_t size,
                               std::vector<libusb_config_descriptor>& out);

}  // namespace usbscan
