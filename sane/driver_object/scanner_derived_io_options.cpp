// The derived TWAIN options that stand on the driver's io codes: final-image
// compression and format, device texts, the wait-scan and hole switches and
// the sleep time.
#include <cstring>

#include "derived_option_tables.h"
#include "option_value_reports.h"
#include "sane_manager.h"
#include "sane_status_map.h"
#include "scanner.h"

namespace {

constexpr unsigned get_final_compression = 0xC0DE117;
constexpr unsigned set_final_compression = 0xC0DE118;
constexpr unsigned get_firmware_text_8105 = 0xC0DE11C;

// Driver status of a write through an io code, as the data source expects it.
int io_write_status(int driver_status) { return to_driver_status(to_sane_status(driver_status)); }

}  // namespace

// A null report selects the write; with a report the driver's value is read and listed as TWAIN
// codes. The same convention holds in the other handlers here.
int scanner::handle_ex_final_compression(int, void* value, sane_value_report report, void* param) {
  int32_t compression = 0;
  unsigned length = sizeof(compression);
  if (!report) {
    int32_t code;
    memcpy(&code, value, sizeof(code));
    compression = twain_to_driver_compression(code);
    return io_write_status(device_control(set_final_compression, &compression, &length));
  }
  // A read that changed other options still read the value.
  const int status = to_sane_status(device_control(get_final_compression, &compression, &length));
  if (status != SANE_STATUS_GOOD) return status;
  // The driver's values 0 to 5 are offered in order, with 0 as the default. If the driver answers
  // 3, the fourth member carries the current flag; an answer outside 0 to 5 leaves the list
  // without a current member.
  for (int32_t i = 0; i <= 5; ++i) {
    const int32_t code = driver_to_twain_compression(i);
    // A report that returns false ends the list early, which still counts as success.
    if (!report(&code, member_flags(i == compression, i == 0), REPORT_LIST_MEMBER, param)) break;
  }
  return 0;
}

// For a write, value must point to a complete final_image_format, since it goes to the driver
// unchanged with that structure's size.
int scanner::handle_ex_final_format(int, void* value, sane_value_report report, void* param) {
  unsigned length = sizeof(final_image_format);
  if (!report) {
    const int status =
        sane_manager::instance()->io_control(handle_, IO_CTRL_CODE_SET_FINAL_IMAGE_FORMAT, value, &length);
    return to_driver_status(status);
  }
  final_image_format current{};
  const int status = to_sane_status(device_control(IO_CTRL_CODE_GET_FINAL_IMAGE_FORMAT, &current, &length));
  if (status != SANE_STATUS_GOOD) return status;
  // Format 2 leads because it is the default. Each member is a copy of the current setting with
  // just the format replaced, so the compression fields travel along and a member can be written
  // back whole.
  for (uint32_t format : {2u, 0u, 4u}) {
    final_image_format item = current;
    item.format = format;
    if (!report(&item, member_flags(format == current.format, format == 2), REPORT_LIST_MEMBER, param)) break;
  }
  return 0;
}

// Read-only: a call without a report is refused before the driver is asked. The report gets a
// pointer to a local std::string, not to characters, so the receiver must copy the text before it
// returns.
int scanner::io_text(unsigned code, void*, sane_value_report report, void* param) {
  if (!report) return SCANNER_ERR_INVALID_PARAMETER;
  std::string text;
  const int status = read_io_text(handle_, code, text);
  if (status == SANE_STATUS_GOOD) report(&text, REPORT_CURRENT, REPORT_SINGLE, param);
  return status;
}

int scanner::handle_ex_serial_number(int, void* value, sane_value_report report, void* param) {
  return io_text(IO_CTRL_CODE_GET_SERIAL_NUM, value, report, param);
}

int scanner::handle_ex_8105(int, void* value, sane_value_report report, void* param) {
  return io_text(get_firmware_text_8105, value, report, param);
}

int scanner::handle_ex_firmware_version(int, void* value, sane_value_report report, void* param) {
  return io_text(IO_CTRL_CODE_GET_FIRMWARE_VERSION, value, report, param);
}

int scanner::handle_ex_device_ip(int, void* value, sane_value_report report, void* param) {
  return io_text(IO_CTRL_CODE_GET_IP, value, report, param);
}

// The write turns a nonzero byte into 1. The read takes exactly 1 as on, so a 2 from the driver
// counts as off, and the default is reported as off whatever the driver holds.
int scanner::io_switch(unsigned read_code, unsigned write_code, void* value, sane_value_report report,
                       void* param) {
  // One byte in a 4-byte value.
  uint8_t word[4] = {0, 0, 0, 0};
  unsigned length = sizeof(word);
  if (!report) {
    word[0] = *static_cast<const unsigned char*>(value) ? 1 : 0;
    return io_write_status(device_control(write_code, word, &length));
  }
  const int status = to_sane_status(device_control(read_code, word, &length));
  if (status != SANE_STATUS_GOOD) return status;
  report_bool_pair(report, param, word[0] == 1, false);
  return 0;
}

int scanner::handle_ex_wait_scan(int, void* value, sane_value_report report, void* param) {
  return io_switch(IO_CTRL_CODE_GET_WAIT_SCAN, IO_CTRL_CODE_SET_WAIT_SCAN, value, report, param);
}

int scanner::handle_ex_rid_hole(int, void* value, sane_value_report report, void* param) {
  return io_switch(IO_CTRL_CODE_GET_HOLE_REMOVAL, IO_CTRL_CODE_SET_HOLE_REMOVAL, value, report, param);
}

// The value is an index from 0 to 7, not a time, and a write hands it over without a range check.
int scanner::handle_ex_sleep_time(int, void* value, sane_value_report report, void* param) {
  int32_t index = 4;
  unsigned length = sizeof(index);
  if (!report) {
    memcpy(&index, value, sizeof(index));
    return io_write_status(device_control(IO_CTRL_CODE_SET_SLEEP_TIME, &index, &length));
  }
  // The driver wants room for 8 bytes and answers with seconds; the read
  // index then stays at 4, the default.
  device_control(IO_CTRL_CODE_GET_SLEEP_TIME, &index, &length);
  // With the index at 4, the fifth member is both current and default.
  for (int32_t i = 0; i <= 7; ++i)
    if (!report(&i, member_flags(i == index, i == 4), REPORT_LIST_MEMBER, param)) break;
  return 0;
}
