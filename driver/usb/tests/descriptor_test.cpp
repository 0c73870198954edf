/*
 * Checks the descriptor parsers on hand-built bytes, then the error name table and the device path
 * helpers, without a context or a provider. Valid configurations are joined from small constant
 * descriptors by config(), which fills in the total length. The parameterised cases damage or
 * reorder such pieces and state how many configurations, interfaces and endpoints must survive.
 */
#include <gtest/gtest.h>

#include "usb/usb_backend.h"

using namespace usbscan;

namespace {

// Joins the parts and, if the first is a configuration (type 2), writes the real size into bytes 2
// and 3, low byte first. Parts of 9 + 9 + 7 + 7 bytes give 32 and 0.
std::vector<uint8_t> config(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  if (out.size() >= 4 && out[1] == 2) {
    out[2] = uint8_t(out.size());
    out[3] = uint8_t(out.size() >> 8);
  }
  return out;
}

// Byte 4 is the declared interface count here and the declared endpoint count in the interface
// descriptors below. The zero length in bytes 2 and 3 is filled in by config().
const std::vector<uint8_t> cfg1 = {9, 2, 0, 0, 1, 1, 0, 0x80, 50};
const std::vector<uint8_t> cfg2itf = {9, 2, 0, 0, 2, 1, 0, 0x80, 50};
const std::vector<uint8_t> itf0_2ep = {9, 4, 0, 0, 2, 0xFF, 0, 0, 0};
const std::vector<uint8_t> itf1_1ep = {9, 4, 1, 0, 1, 0xFF, 0, 0, 0};
// Bytes 4 and 5 hold the packet size, low byte first: 0x00, 0x02 is 512, while 64, 0 in ep83 is
// 64.
const std::vector<uint8_t> ep81 = {7, 5, 0x81, 2, 0x00, 0x02, 0};
const std::vector<uint8_t> ep02 = {7, 5, 0x02, 2, 0x00, 0x02, 0};
const std::vector<uint8_t> ep83 = {7, 5, 0x83, 3, 64, 0, 1};

TEST(descriptor_parser, walks_interfaces_and_endpoints) {
  std::vector<libusb_config_descriptor> out;
  auto bytes = config({cfg2itf, itf0_2ep, ep81, ep02, itf1_1ep, ep83});
  ASSERT_EQ(parse_config_descriptor(bytes.data(), bytes.size(), out), 1u);
  ASSERT_EQ(out[0].interface.size(), 2u);
  EXPECT_EQ(out[0].wTotalLength, bytes.size());
  const auto& a = out[0].interface[0].altsetting[0];
  ASSERT_EQ(a.endpoint.size(), 2u);
  EXPECT_EQ(a.endpoint[0].bEndpointAddress, 0x81);
  EXPECT_EQ(a.endpoint[0].wMaxPacketSize, 512);
  EXPECT_EQ(out[0].interface[1].altsetting[0].endpoint[0].wMaxPacketSize, 64);
}

// The interface count is compared only when a configuration is expected, and the endpoint count
// only when an interface is. The name becomes part of the test name, so it must be unique and use
// only letters, digits and underscores.
struct bad_case {
  const char* name;
  std::vector<uint8_t> bytes;
  size_t interfaces;  // of the first configuration (configurations 0 means none)
  size_t endpoints;   // of its first interface
  size_t configs;
};

class descriptor_parser_edges : public ::testing::TestWithParam<bad_case> {};

TEST_P(descriptor_parser_edges, keeps_what_is_sound) {
  const bad_case& c = GetParam();
  std::vector<libusb_config_descriptor> out;
  EXPECT_EQ(parse_config_descriptor(c.bytes.data(), c.bytes.size(), out), c.configs);
  if (!c.configs) return;
  ASSERT_EQ(out[0].interface.size(), c.interfaces);
  if (c.interfaces) {
    EXPECT_EQ(out[0].interface[0].altsetting[0].endpoint.size(), c.endpoints);
  }
}

// Takes the bytes by value, so the shared constants stay unchanged. `at` must lie inside them.
std::vector<uint8_t> with(std::vector<uint8_t> v, size_t at, uint8_t value) {
  v[at] = value;
  return v;
}

// A length of 0 or 1 ends the walk, so ep02 behind it is lost, while a 4-byte endpoint is skipped
// and ep02 still counts. In total_length_bounds_walk the total is cut from 32 to 25, which ends
// just before ep02; with() goes outside config() there, which would otherwise overwrite the byte.
INSTANTIATE_TEST_SUITE_P(
    cases, descriptor_parser_edges,
    ::testing::Values(
        bad_case{"two_interfaces_declared_one", config({cfg1, itf0_2ep, ep81, ep02, itf1_1ep, ep83}),
                 1, 2, 1},
        bad_case{"endpoint_before_interface", config({cfg1, ep81, itf0_2ep, ep02}), 1, 1, 1},
        bad_case{"more_endpoints_than_declared",
                 config({cfg1, with(itf0_2ep, 4, 1), ep81, ep02}), 1, 1, 1},
        bad_case{"length_zero_stops", config({cfg1, itf0_2ep, with(ep81, 0, 0), ep02}), 1, 0, 1},
        bad_case{"length_one_stops", config({cfg1, itf0_2ep, with(ep81, 0, 1), ep02}), 1, 0, 1},
        bad_case{"runs_past_buffer", config({cfg1, itf0_2ep, with(ep81, 0, 200)}), 1, 0, 1},
        bad_case{"short_endpoint_skipped", config({cfg1, itf0_2ep, {4, 5, 0x81, 2}, ep02}), 1, 1, 1},
        bad_case{"truncated_config", {9, 2, 40, 0, 1}, 0, 0, 0},
        bad_case{"total_length_bounds_walk",
                 with(config({cfg1, itf0_2ep, ep81, ep02}), 2, 9 + 9 + 7), 1, 1, 1},
        bad_case{"empty", {}, 0, 0, 0}),
    [](const ::testing::TestParamInfo<bad_case>& info) { return std::string(info.param.name); });

// Ids are stored low byte first, so 0x7d, 0x3a reads as 0x3a7d. One byte short of 18, or a type
// other than 1, is refused.
TEST(descriptor_parser, device_descriptor) {
  std::vector<uint8_t> d = {18, 1, 0x00, 0x02, 0, 0, 0, 64, 0x7d, 0x3a, 0xef, 0x12,
                            0x34, 0x01, 1, 2, 3, 1};
  libusb_device_descriptor out;
  ASSERT_TRUE(parse_device_descriptor(d.data(), d.size(), out));
  EXPECT_EQ(out.idVendor, 0x3a7d);
  EXPECT_EQ(out.idProduct, 0x12ef);
  EXPECT_EQ(out.bcdDevice, 0x0134);
  EXPECT_FALSE(parse_device_descriptor(d.data(), 17, out));
  d[1] = 2;
  EXPECT_FALSE(parse_device_descriptor(d.data(), d.size(), out));
}

TEST(error_names, own_table) {
  EXPECT_STREQ(libusb_error_name(0), "LIBUSB_SUCCESS");
  EXPECT_STREQ(libusb_error_name(-7), "LIBUSB_ERROR_TIMEOUT");
  EXPECT_STREQ(libusb_error_name(-12), "LIBUSB_ERROR_NOT_SUPPORTED");
  EXPECT_STREQ(libusb_error_name(-99), "LIBUSB_ERROR_OTHER");
  EXPECT_STREQ(libusb_error_name(-13), "Unknown error");
  EXPECT_STREQ(libusb_error_name(5), "Unknown error");
}

TEST(device_paths, ids_and_keys) {
  uint32_t vid, pid;
  parse_vid_pid("\\\\?\\usb#vid_abcd&pid_12ef#5&1a#{6bdd1fc6}", vid, pid);
  EXPECT_EQ(vid, 0xABCDu);
  EXPECT_EQ(pid, 0x12EFu);
  // Without a pid part the result must be 0, not the 0x12EF left by the call before.
  parse_vid_pid("usb#VID_3A7D#x", vid, pid);
  EXPECT_EQ(vid, 0x3A7Du);
  EXPECT_EQ(pid, 0u);
  // Letter case and the final braces do not count towards the key, so one port gives the same key
  // under either provider.
  EXPECT_EQ(device_key("USB#VID_1&PID_2#1-4#{sim}"), device_key("usb#vid_1&pid_2#1-4#{libusb}"));
  EXPECT_EQ(make_device_path("sim", 0x3a7d, 0x0101, 2, {1, 4}, "sim"),
            "sim#vid_3a7d&pid_0101#2-1.4#{sim}");
}

}  // namespace
