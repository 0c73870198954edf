// Start, stop and reset of a Fremo scan, the configuration sent before it,
// the firmware features and the flat-field calibration request.
#include <lang.h>

#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "edition.h"
#include "models/kx_scanner_fremo.h"
#include "paper_codes.h"
#include "platform/clock.h"
#include "platform/scanner_log.h"
#include "text_ids.h"
#include "usb/usb_io.h"

using kx::clock::milliseconds;
namespace reg = fremo::reg;
namespace config = fremo::config;

// Sets the firmware_sup_ flags by comparing parts of the version text as strings, which works
// because the parts have fixed width. With no version or serial number the flags keep their
// earlier values.
void kx_scanner_fremo::refresh_firmware_features() {
  const std::string v = get_firmware_version();
  if (v.empty() || get_serial_num().empty()) return;

  // A version that is too short gives an empty part, which sorts before every threshold, so
  // features that depend on it stay off.
  auto cut = [&v](size_t at, size_t n) { return at < v.size() ? v.substr(at, n) : std::string(); };
  // d is the six characters from position 4, e the first two of them, and f the last five. If d is
  // "3B0430", e is "3B" and f is "B0430": in the family branch log export is on, wait-for-paper is
  // off, and 600 dpi is on because 'B' sorts after 'A'.
  const std::string p = cut(0, 2), d = cut(4, 6), e = cut(4, 2), f = cut(5, 5);
  bool family = false;
  for (const char* prefix : kx::edition::fremo_firmware_prefixes) family = family || p == prefix;

  if (family) {
    firmware_sup_wait_paper_ = d >= "3B0431";
    firmware_sup_log_export_ = d >= "3B0429";
    firmware_sup_pick_strength_ = d >= "3B0830";
    firmware_sup_wake_up_ = d >= "3B0830";
    firmware_sup_color_corr_ = firmware_sup_double_img = firmware_sup_auto_speed_ =
        firmware_sup_color_fill_ = e >= "3C";
    firmware_sup_dpi_300 = false;
    firmware_sup_dpi_600 = f >= "A1227";
    firmware_sup_morr_ = d >= "3C0518";
  } else {
    // Outside the family some features do not depend on the version: log export and 600 dpi are
    // on, pick strength is off.
    firmware_sup_wait_paper_ = d >= "3B0629";
    firmware_sup_pick_strength_ = false;
    firmware_sup_log_export_ = true;
    firmware_sup_wake_up_ = d >= "3C0518";
    firmware_sup_color_corr_ = firmware_sup_auto_speed_ = firmware_sup_color_fill_ = e >= "3C";
    firmware_sup_double_img = false;
    firmware_sup_dpi_300 = false;
    firmware_sup_dpi_600 = true;
    firmware_sup_morr_ = d >= "3C0518";
  }
  auto state = [](bool on) { return on ? "enable" : "close"; };
  log_printf(LOG_LEVEL_DEBUG, "Firmware_sup_wait_paper_:%s\r\n", state(firmware_sup_wait_paper_));
  log_printf(LOG_LEVEL_DEBUG, "Firmware_sup_log_export_:%s\r\n", state(firmware_sup_log_export_));
  log_printf(LOG_LEVEL_DEBUG, "Firmware_sup_pick_strength_:%s\r\n",
             state(firmware_sup_pick_strength_));
  log_printf(LOG_LEVEL_DEBUG, "Firmware_sup_color_corr_:%s\r\n", state(firmware_sup_color_corr_));
  log_printf(LOG_LEVEL_DEBUG, "Firmware_sup_double_img:%s\r\n", state(firmware_sup_double_img));
  log_printf(LOG_LEVEL_DEBUG, "Firmware_sup_dpi_300:%s\r\n", state(firmware_sup_dpi_300));
  log_printf(LOG_LEVEL_DEBUG, "Firmware_sup_dpi_600:%s\r\n", state(firmware_sup_dpi_600));
  log_printf(LOG_LEVEL_DEBUG, "Firmware_sup_auto_speed_:%s\r\n", state(firmware_sup_auto_speed_));
  log_printf(LOG_LEVEL_DEBUG, "Firmware_sup_morr_:%s\r\n", state(firmware_sup_morr_));
  log_printf(LOG_LEVEL_DEBUG, "Firmware_sup_color_fill_:%s\r\n", state(firmware_sup_color_fill_));
  log_printf(LOG_LEVEL_DEBUG, "Firmware version: %s\n", v.c_str());
}

// Clears what the previous scan left, checks that the device is awake and in normal mode, sends
// both configurations, and only then writes the start command and wakes the USB thread. Each
// failed step returns before the start command is sent.
int kx_scanner_fremo::start(unsigned, void*, unsigned*) {
  bool busy = false;
  int ret = wait_prev_scan_images(busy);
  if (busy) return ret;

  user_cancel_ = false;
  final_img_cnt_ = 0;
  log_printf(LOG_LEVEL_DEBUG, "scanner status: 0x%x\n", static_cast<unsigned>(get_device_status()));
  // Has to come before the new scan starts, as it drops queued data along with packets and images
  // still on the device. It includes a pause of one second.
  reset();

  int awake = 0;
  ret = get_scan_is_sleep(awake);
  if (ret != SCANNER_ERR_OK) return ret;
  if (!awake) {
    status_ = SCANNER_ERR_DEVICE_SLEEPING;
    int err = 0;
    const char* text = lang_load_string(text_id::device_asleep, &err, 0);
    log_printf(LOG_LEVEL_WARNING, "device start status is(%s)\n", err || !text ? "" : text);
    // The device is woken but the scan is not started; the caller gets the sleeping status and has
    // to call start again.
    wake_from_sleep();
    return SCANNER_ERR_DEVICE_SLEEPING;
  }

  bool normal = true;
  get_scan_mode(normal);
  if (!normal) {
    status_ = SCANNER_ERR_DEVICE_COUNT_MODE;
    return SCANNER_ERR_DEVICE_COUNT_MODE;
  }
  ret = writedown_device_configuration(true);
  if (ret == SCANNER_ERR_OK) ret = writedown_image_configuration();
  if (ret != SCANNER_ERR_OK) {
    log_printf(LOG_LEVEL_WARNING,
               "Write down image process parameters fail is(%s), the result will be unpredictable.\n",
               kx_scanner_err_name(ret));
    log_printf(LOG_LEVEL_WARNING, "start status01 is(%s), the result will be unpredictable.\n",
               kx_scanner_err_name(ret));
    return ret;
  }

  ret = write_register(reg::scan_control, fremo::scan_control_start);
  if (usb_) usb_->set_timeout(1000);
  if (ret != SCANNER_ERR_OK) {
    status_ = ret;
    char now[40];
    kx_get_current_time(now, nullptr);
    std::ostringstream thread_id;
    thread_id << std::this_thread::get_id();
    log_printf(LOG_LEVEL_WARNING, "(%s)[Thread %s]Send start command = %s\n", now,
               thread_id.str().c_str(), kx_scanner_err_name(ret));
    return ret;
  }
  // Set before the wake-up because the USB thread writes status_ from then on; set afterwards, it
  // could wipe out a fault already reported.
  status_ = SCANNER_ERR_OK;
  wake_usb_thread();
  kx::clock::sleep_for(milliseconds(100));
  ret = wait_usb_thread_idle(SCANNER_ERR_OK);
  log_printf(LOG_LEVEL_DEBUG, "----------Main start scan status : %s----------\n",
             kx_scanner_err_description(ret));
  return ret;
}

// Also called from read_usb_loop, so it can run on the USB thread itself. It returns status_, not
// the outcome of the register write.
int kx_scanner_fremo::stop() {
  kx_scanner::stop();
  write_register(reg::scan_control, fremo::scan_control_stop);
  if (usb_) usb_->set_timeout(500);
  return status_;
}

int kx_scanner_fremo::reset() {
  clear_queues();
  discard_prev_scan_data();
  return status_;
}

// The lock is held while the interrupt read waits, so other users of io_lock_ can be held up for
// as long as the time-out set on usb_. If a check fails before the read, *bytes is not written, so
// callers start it at 0.
int kx_scanner_fremo::read_packet(KxEIntInfo& packet, int* bytes) {
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  if (!usb_ || !usb_->is_open()) return SCANNER_ERR_DEVICE_NOT_FOUND;
  const usb_io::endpoint ep = usb_->endpoint_entry(3, true);
  if (ep.address == 0xFF) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  // A packet larger than the structure would not fit the buffer, so the endpoint is refused before
  // the read.
  if (ep.max_packet > sizeof packet) return SCANNER_ERR_INSUFFICIENT_MEMORY;
  memset(&packet, 0, sizeof packet);
  int len = sizeof packet;
  const int ret = usb_->read_interrupt(&packet, &len);
  *bytes = len;
  return ret;
}

// Reads packets until a read fails, a time-out being the normal end, and drops the images
// announced by image_ready packets. What stayed behind would otherwise be taken for the first
// packets and images of the new scan.
int kx_scanner_fremo::discard_prev_scan_data() {
  KxEIntInfo packet;
  int bytes = 0, packets = 0, images = 0;
  int ret = read_packet(packet, &bytes);
  while (ret == SCANNER_ERR_OK) {
    ++packets;
    if (bytes == sizeof packet && packet.From == fremo::packet::image_ready) {
      // The guard limits one packet to 1000 removals, so a count that never falls cannot hold up
      // the start forever.
      for (int guard = 0; get_image_count() > 0 && guard < 1000; ++guard) {
        if (pop_first_image() != SCANNER_ERR_OK) break;
        ++images;
      }
    }
    ret = read_packet(packet, &bytes);
  }
  kx::clock::sleep_for(milliseconds(1000));
  if (packets)
    log_printf(LOG_LEVEL_DEBUG, "prev-connection has left %d interrupt packet(s) && %d image(s).\n",
               packets, images);
  return SCANNER_ERR_OK;
}

int kx_scanner_fremo::writedown_device_configuration(bool apply) {
  if (!apply) return SCANNER_ERR_OK;
  // A copy is changed, so adjustments for this scan do not stay in config_word_.
  uint32_t word = config_word_;
  if (is_multiout_) {
    // With several outputs the colour bit is set for every multi_out value except 3. Otherwise a
    // mode of 0 or 1 with a filter also sets it, and in other cases the bit stays as configured.
    config::set(word, config::color, image_prc_param_.get(prc::multi_out) != 3);
  } else if (image_prc_param_.get(prc::mode) <= 1 && image_prc_param_.get(prc::filter) != 0) {
    config::set(word, config::color, 1);
  }
  const int paper_code = static_cast<int>(image_prc_param_.get(prc::paper));
  if (paper::skips_size_check(paper_code)) config::set(word, config::size_check, 0);
  // Firmware with automatic speed gets its two speed fields changed and keeps the paper field;
  // other firmware gets a special paper value in its place.
  if (paper_code == paper::match_original) {
    if (firmware_sup_auto_speed_) {
      config::set(word, config::speed_17, 0);
      config::set(word, config::speed_19, 1);
    } else {
      config::set(word, config::paper, config::paper_long_fixed_speed);
    }
  }
  const int ret = write_register_stored(reg::device_config, word);
  log_printf(LOG_LEVEL_DEBUG, "Writedown scanner configuration(0x%x) = %s\n", word,
             kx_scanner_err_name(ret));
  return ret;
}

int kx_scanner_fremo::writedown_image_configuration() {
  image_process_param b;
  memset(&b, 0, sizeof b);
  const uint32_t word = config_word_;
  b.en_sizecheck = config::get(word, config::size_check);
  const unsigned direction = image_prc_param_.get(prc::direction);
  // Directions count quarter turns, so 1 gives 90 and 3 gives 270 degrees; 4 is treated as no
  // rotation.
  b.imageRotateDegree = direction == 4 ? 0.0f : 90.0f * static_cast<float>(direction);
  b.hardwarecaps.en_doublefeed = config::get(word, config::double_feed);
  b.hardwarecaps.en_staplecheck = config::get(word, config::staple);
  b.hardwarecaps.en_skewcheck = config::get(word, config::skew);
  b.hardwarecaps.skewchecklevel = config::get(word, config::skew_level);
  // Centres both settings on zero: contrast 4 gives 0 and 7 gives 999; brightness 128 gives 0, 255
  // gives 1000 and 1 gives -1000.
  b.contrast = static_cast<float>((contrast_ - 4) * 333.0);
  b.brightness = static_cast<float>((bright_ - 128) * 1000.0 / 127.0);
  if (testing_one_paper_) {
    b.scannum = 1;
    log_printf(LOG_LEVEL_DEBUG, "scanning mode: testing ONE paper ...\n");
  } else if (scan_count_ == -1 || is_wait_scan_) {
    // The largest 16-bit count stands for a scan without a fixed number of pages.
    b.scannum = 65535;
  } else {
    // A non-zero page setting doubles the count, so 10 becomes 20.
    const int count = image_prc_param_.get(prc::page) != 0 ? scan_count_ * 2 : scan_count_;
    b.scannum = static_cast<uint16_t>(count);
  }
  build_image_process_param(b);

  // Keeps the announced size and the block that follows it together on the wire.
  std::lock_guard<std::recursive_mutex> lock(io_lock_);
  write_register_stored(reg::image_config, sizeof b);
  int len = sizeof b;
  const int ret = usb_ ? usb_->write_bulk(&b, &len) : SCANNER_ERR_DEVICE_NOT_FOUND;
  kx::clock::sleep_for(milliseconds(500));
  if (usb_) usb_->set_timeout(2000);
  return ret;
}

// Sends the calibration value, wakes the USB thread and waits for it. Each refusal clears
// auto_flat_requested_, so that the next wake-up runs a scan and not the calibration loop.
int kx_scanner_fremo::set_auto_flat(int value) {
  const std::string version = get_firmware_version();
  if (version.empty()) {
    auto_flat_requested_ = false;
    return SCANNER_ERR_NO_DATA;
  }
  // Versions with 'A' at position 5 get only 1 or 0, so a value of 2 is sent as 0; others get the
  // value unchanged. The length test keeps the index in range.
  const uint32_t sent = version.size() > 5 && version[5] == 'A' ? (value == 1 ? 1 : 0)
                                                                 : static_cast<uint32_t>(value);
  // The USB thread must be idle: a running scan would share the device with the calibration.
  if (!usb_thread_waiting()) {
    auto_flat_requested_ = false;
    return SCANNER_ERR_DEVICE_BUSY;
  }
  const int ret = write_register(reg::auto_flat, sent);
  if (ret != SCANNER_ERR_OK) {
    auto_flat_requested_ = false;
    return ret;
  }
  wake_usb_thread();
  kx::clock::sleep_for(milliseconds(300));
  const int result = wait_usb_thread_idle(SCANNER_ERR_OK);
  log_printf(LOG_LEVEL_DEBUG, "set_auto_flat ret: %s\n", kx_scanner_err_name(result));
  return result;
}
