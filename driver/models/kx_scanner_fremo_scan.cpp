// The Fremo scan loop on the USB thread: status packets, images, device
// texts and the end of a scan; and the flat-field calibration loop.
#include <lang.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "models/kx_scanner_fremo.h"
#include "text_ids.h"
#include "platform/clock.h"
#include "platform/scanner_log.h"
#include "usb/usb_io.h"

using kx::clock::milliseconds;

namespace {

namespace packet = fremo::packet;
namespace condition = fremo::condition;

// A device that never reports its processing done ends the scan after this.
constexpr milliseconds process_wait_limit{30000};
// Measured from the last interrupt packet, and applied only outside wait-for-paper mode, where
// long silence is normal.
constexpr milliseconds silence_limit{60000};
constexpr milliseconds calibration_silence_limit{10000};
// Includes the closing zero, so a calibration message carries at most 2047 bytes of text.
constexpr size_t calibration_text_size = 2048;

// -1 has every bit set and would pass the mask as busy, so it is ruled out first.
bool busy_bits(int status) { return status != -1 && (status & fremo::device_status_busy) != 0; }

}  // namespace

// Turns a packet into a status without touching the device or any member. Codes that are not
// listed give SCANNER_ERR_OK, so an unfamiliar packet does not count as a fault. An image_ready
// packet can carry a fault too: read_usb_loop then records the fault and still fetches the image.
int kx_scanner_fremo::on_status_packet(const KxEIntInfo& info) {
  switch (info.From) {
    case packet::condition:
      switch (info.Code) {
        case condition::no_paper: return SCANNER_ERR_DEVICE_NO_PAPER;
        case condition::cover_open: return SCANNER_ERR_DEVICE_COVER_OPENNED;
        case condition::feeding: return SCANNER_ERR_DEVICE_FEEDING_PAPER;
        case condition::jammed: return SCANNER_ERR_DEVICE_PAPER_JAMMED;
        case condition::double_feed: return SCANNER_ERR_DEVICE_DOUBLE_FEEDING;
        case condition::staple: return SCANNER_ERR_DEVICE_STAPLE_ON;
        case condition::skew: return SCANNER_ERR_DEVICE_PAPER_SKEW;
        case condition::timeout:
        case condition::timeout_too: return SCANNER_ERR_TIMEOUT;
        case condition::size_check: return SCANNER_ERR_DEVICE_SIZE_CHECK;
        default: return SCANNER_ERR_OK;
      }
    case packet::capture_failure:
      if (info.Code == condition::capture_scan_error) return SCANNER_ERR_DEVICE_SCANN_ERROR;
      if (info.Code == condition::capture_no_image) return SCANNER_ERR_DEVICE_NO_IMAGE;
      return SCANNER_ERR_OK;
    case packet::image_ready:
      if (info.Code == condition::image_dogear) return SCANNER_ERR_DEVICE_DOGEAR;
      if (info.Code == condition::image_size_check) return SCANNER_ERR_DEVICE_SIZE_CHECK;
      return SCANNER_ERR_OK;
    // These two values are progress reports, not faults; read_usb_loop keeps them out of
    // status_list.
    case packet::text_message:
      return info.Code == condition::text_calibration_done ? status_calibration_done
                                                            : status_calibration_message;
    case packet::stopscan:
      return SCANNER_ERR_DEVICE_STOPPED;
    default:
      return SCANNER_ERR_OK;
  }
}

// auto_flat_requested_ alone picks the loop, so it has to be settled before the USB thread is
// woken.
void kx_scanner_fremo::thread_handle_usb_read() {
  if (auto_flat_requested_)
    calibration_loop();
  else
    read_usb_loop();
}

// The text is copied into a writable buffer with a closing zero, and the status travels beside it
// through a pointer. Both live on this stack frame, so they are gone once the call returns.
void kx_scanner_fremo::send_error_event(const std::string& text, int status) {
  std::vector<char> data(text.begin(), text.end());
  data.push_back('\0');
  unsigned code = static_cast<unsigned>(status);
  send_event(SCANNER_EVENT_ERROR, data.data(), &code);
}

void kx_scanner_fremo::send_message_event(const std::string& text, int status) {
  std::vector<char> data(text.begin(), text.end());
  data.push_back('\0');
  unsigned code = static_cast<unsigned>(status);
  send_event(SCANNER_EVENT_DEVICE_MESSAGE, data.data(), &code);
}

// False means either that the limit passed or that the threads are being stopped; the caller
// treats both as a time-out.
bool kx_scanner_fremo::wait_image_processed() {
  const auto limit = kx::clock::deadline_after(process_wait_limit);
  while (!is_dev_image_process_done()) {
    if (kx::clock::now() >= limit || !threads_running()) return false;
    kx::clock::sleep_for(milliseconds(30));
  }
  return true;
}

void kx_scanner_fremo::wait_double_feed_image() {
  const int dpi = static_cast<int>(img_param_.resolution_dst);
  // The division is between integers, so the time grows in steps of 200 dpi: 150 dpi gives 3000
  // ms, 300 dpi gives 13000 ms and 600 dpi gives 33000 ms.
  const auto limit = kx::clock::deadline_after(milliseconds(dpi / 200 * 10000 + 3000));
  while (get_image_count() <= 0 && kx::clock::now() < limit && threads_running())
    kx::clock::sleep_for(milliseconds(30));
}

// Fetches images until the device reports none, and returns how many were read. The first image
// that fails for a reason other than a host file ends the round, since the device still holds it.
int kx_scanner_fremo::read_waiting_images(int& failure) {
  get_device_status();
  int read = 0;
  while (threads_running() && get_image_count() > 0) {
    const int ret = read_one_image_from_usb();
    if (ret == SCANNER_ERR_OK || ret == SCANNER_ERR_CREATE_FILE_FAILED ||
        ret == SCANNER_ERR_WRITE_FILE_FAILED) {
      ++read;
      continue;
    }
    // Keeps the earliest failure over several calls; read_usb_loop passes the same variable for
    // the whole scan.
    if (failure == SCANNER_ERR_OK) failure = ret;
    break;
  }
  return read;
}

// Reads the size of the waiting image, requests it through send_image, collects it in pieces and
// saves it. The image is removed from the device only after saving worked, so after a failed
// transfer it still counts as waiting.
int kx_scanner_fremo::read_one_image_from_usb() {
  std::unique_lock<std::recursive_mutex> lock(io_lock_);
  uint32_t value = 0;
  int ret = read_register_stored(fremo::reg::image_size, value);
  if (ret != SCANNER_ERR_OK) {
    log_printf(LOG_LEVEL_WARNING, "get_front_data_size = %s\n", kx_scanner_err_name(ret));
    return ret;
  }
  const int32_t size = static_cast<int32_t>(value);
  if (size <= 0) {
    // No image behind the count: the image cannot be read, so the scan must
    // not end as if it had been.
    log_printf(LOG_LEVEL_WARNING, "get_front_data_size = %d while images are waiting\n", size);
    return SCANNER_ERR_DATA_DAMAGED;
  }
  usb_image image = alloc_usb_image(static_cast<uint32_t>(size));
  if (!image) return SCANNER_ERR_INSUFFICIENT_MEMORY;

  ret = write_register_stored(fremo::reg::send_image, 1);
  if (ret != SCANNER_ERR_OK) return ret;
  kx::clock::sleep_for(milliseconds(10));
  uint32_t total = 0;
  while (total < image->size()) {
    // room goes in as the wanted length and data() may change it, which is why the length is
    // limited again before the read.
    uint32_t room = std::min<uint32_t>(image->size() - total, fremo::piece_bytes);
    uint8_t* at = image->data(total, &room);
    if (!at) {
      log_printf(LOG_LEVEL_FATAL, "memory(0x%08x + %u) fatal when read USB image %d !!!\n", 0u,
                 total, raw_img_cnt_.load());
      return SCANNER_ERR_INSUFFICIENT_MEMORY;
    }
    int len = static_cast<int>(std::min<uint32_t>(room, fremo::piece_bytes));
    ret = usb_ ? usb_->read_bulk(at, &len) : SCANNER_ERR_DEVICE_NOT_FOUND;
    // An empty read would never move total forward, so it is turned into a time-out.
    if (ret == SCANNER_ERR_OK && len <= 0) ret = SCANNER_ERR_TIMEOUT;
    if (ret != SCANNER_ERR_OK) {
      log_printf(LOG_LEVEL_WARNING, "read_one_image_from_usb read_data:%s!!!  read data[%d/:%d]\n",
                 kx_scanner_err_name(ret), static_cast<int>(total), size);
      log_printf(LOG_LEVEL_WARNING,
                 "read_one_image_from_usb 'total' is %d,  'left' total len is:%d!!!\n", size,
                 static_cast<int>(image->size() - total));
      log_printf(LOG_LEVEL_WARNING, "Read image data from USB err: %s\n", kx_scanner_err_name(ret));
      return ret;
    }
    total += static_cast<uint32_t>(len);
  }
  image->reload();
  ret = save_usb_data(image);
  // The size query, the request and all pieces need the lock as one exchange; it is given up
  // before the image is popped.
  lock.unlock();
  if (ret == SCANNER_ERR_OK) pop_first_image();
  return ret;
}

// Runs one scan on the USB thread: waits for interrupt packets, maps each to a status, fetches
// images and decides on stopscan whether the scan is over. status_ follows the latest packet,
// while status_list collects the faults of the whole scan. The result is status_; end_code is only
// logged.
int kx_scanner_fremo::read_usb_loop() {
  // A fault left from an earlier scan would otherwise be taken as this scan's result at stopscan.
  status_list.clear();
  auto last_packet = kx::clock::now();
  int images = 0, stopscans = 0;
  int end_code = SCANNER_ERR_OK;
  // The first failed image read; it ends the scan when images are still on
  // the device at its end.
  int read_failure = SCANNER_ERR_OK;
  // A time-out the device reported outside wait-for-paper mode: its feeding
  // ended early.
  bool device_timeout = false;

  while (threads_running()) {
    KxEIntInfo info;
    int bytes = 0;
    int ret = read_packet(info, &bytes);
    if (usb_) usb_->set_timeout(1000);

    if (ret == SCANNER_ERR_TIMEOUT) {
      kx::clock::sleep_for(milliseconds(400));
      if (!is_wait_scan_) {
        // last_packet moves on whenever a read does not time out, so this is unbroken silence, not
        // the length of the scan.
        if (kx::clock::elapsed_since(last_packet) > silence_limit) {
          status_ = SCANNER_ERR_TIMEOUT;
          send_error_event(from_default_language("取图通信超时", nullptr), status_);
          log_printf(LOG_LEVEL_WARNING, "get image time out:%s\n",
                     kx_scanner_err_name(SCANNER_ERR_TIMEOUT));
          end_code = SCANNER_ERR_TIMEOUT;
          break;
        }
      } else if (wait_scan_exit_ != 0 &&
                 kx::clock::elapsed_since(last_packet) >= milliseconds(wait_scan_exit_ * 1000LL) &&
                 !user_cancel_) {
        // In wait-for-paper mode, wait_scan_exit_ is the number of seconds without a packet before
        // the wait is given up; 0 means no limit.
        stop();
        send_error_event(from_default_language("退出待纸扫描", nullptr), status_);
        log_printf(LOG_LEVEL_DEBUG, "auto paper scan exit :%s\n", kx_scanner_err_name(status_));
      }
      if (!busy_bits(get_device_status())) status_ = SCANNER_ERR_OK;
      if (!(user_cancel_ && is_wait_scan_)) continue;
      log_printf(LOG_LEVEL_DEBUG,
                 "User cancelled (checked when read INT timeout), we faked a 'STOP' messag to "
                 "enter exiting process ...\n");
      // A cancelled wait gets no packet to act on, so one is made up and sent through the normal
      // stopscan handling, which fetches remaining images. Its byte count must be set as well, or
      // the size test below would discard it.
      memset(&info, 0, sizeof info);
      info.From = packet::stopscan;
      bytes = sizeof info;
    } else if (ret != SCANNER_ERR_OK) {
      status_ = ret;
      end_code = ret;
      break;
    }

    last_packet = kx::clock::now();
    // A short packet has fields that were never received, so it is skipped and not interpreted.
    if (bytes != sizeof info) {
      kx::clock::sleep_for(milliseconds(10));
      continue;
    }
    int status = on_status_packet(info);
    status_ = status;
    if (status != SCANNER_ERR_OK)
      log_printf(LOG_LEVEL_DEBUG, "status from interrupt point is '%s'\n",
                 kx_scanner_err_name(status));
    // Only faults pass: time-outs, stops and calibration texts are handled further down and must
    // not enter status_list, because a non-empty list ends the scan at the next stopscan.
    if (status != SCANNER_ERR_OK && status != SCANNER_ERR_TIMEOUT &&
        status != SCANNER_ERR_DEVICE_STOPPED && status != status_calibration_done &&
        status != status_calibration_message) {
      // Images still being processed must be finished before the fault is handled. With bit 2 of
      // double_feed_mode_ set, a double feed also waits for its image to appear.
      if ((double_feed_mode_ & 2) || !is_dev_image_process_done()) {
        if (!wait_image_processed()) {
          log_printf(LOG_LEVEL_WARNING, "image processing of the device never finished\n");
          status_ = SCANNER_ERR_TIMEOUT;
          end_code = SCANNER_ERR_TIMEOUT;
          break;
        }
        if ((double_feed_mode_ & 2) && status == SCANNER_ERR_DEVICE_DOUBLE_FEEDING)
          wait_double_feed_image();
      }
      status_list.push_back(status);
    }
    if (status == SCANNER_ERR_TIMEOUT && !is_wait_scan_) device_timeout = true;

    bool end = false;
    switch (info.From) {
      case packet::image_ready:
        images += read_waiting_images(read_failure);
        break;
      case packet::stopscan: {
        // The stopscan packet has just overwritten status_, so the first recorded fault is put
        // back; later ones are usually consequences and do not replace it.
        if (!status_list.empty()) status_ = status_list.front();
        log_printf(LOG_LEVEL_DEBUG,
                   "received 'STOPSCAN' message in usb thread, check remaining image and finish "
                   "scanning ...\n");
        // Gives the device time to make its last images available: 5 s above 200 dpi when
        // is_quality_ is 1, otherwise 2 s. At exactly 200 dpi it is 2 s.
        kx::clock::sleep_for(
            milliseconds(img_param_.resolution_dst > 200 && is_quality_ == 1 ? 5000 : 2000));
        images += read_waiting_images(read_failure);
        // A cancel replaces only a plain or stopped status, so a recorded fault such as a paper
        // jam stays visible.
        if (user_cancel_ && !is_wait_scan_) {
          if (status_ == SCANNER_ERR_OK || status_ == SCANNER_ERR_DEVICE_STOPPED)
            status_ = SCANNER_ERR_USER_CANCELED;
          log_printf(LOG_LEVEL_DEBUG, "%s\n", lang_text(text_id::user_cancelled).c_str());
          end = true;
          break;
        }
        // Pages the device still holds, or a feed the device broke off, end
        // the scan with that failure: only a clean stop ends as success.
        if (status_list.empty()) {
          // An earlier read failure counts only while images are still waiting; if a later round
          // fetched them all, nothing was lost.
          if (read_failure != SCANNER_ERR_OK && get_image_count() > 0) {
            log_printf(LOG_LEVEL_WARNING, "%d image(s) left on the device after '%s'\n",
                       get_image_count(), kx_scanner_err_name(read_failure));
            status_ = read_failure;
            end = true;
            break;
          }
          if (device_timeout) {
            status_ = SCANNER_ERR_TIMEOUT;
            end = true;
            break;
          }
        }
        // With at least one image read, a stop, time-out or I/O status becomes success. With none,
        // status_ stays SCANNER_ERR_DEVICE_STOPPED, so the caller can tell an empty scan.
        if (images > 0) {
          const int s = status_;
          if (s == SCANNER_ERR_IO || s == SCANNER_ERR_TIMEOUT || s == SCANNER_ERR_DEVICE_STOPPED)
            status_ = SCANNER_ERR_OK;
          // This leaves the switch, not the loop: a device that is still busy gets more packets
          // read, and a later stopscan decides.
          if (busy_bits(get_device_status())) break;
        }
        log_printf(LOG_LEVEL_DEBUG, "Really stopped ^_^\n");
        const std::string text = lang_text(text_id::waiting_paper_batch_end) + ":" + std::to_string(++stopscans);
        if (user_cancel_ || !is_wait_scan_ || !status_list.empty()) {
          end = true;
          break;
        }
        // In wait-for-paper mode a clean stop ends just one batch. The event reports its running
        // number and the loop stays alive for the next sheets.
        send_error_event(text, status_);
        break;
      }
      case packet::capture_failure:
        log_printf(LOG_LEVEL_WARNING, "V4L2 message received, code = %d, index = %d\n",
                   static_cast<int>(info.Code), static_cast<int>(info.Img_Index));
        end = true;
        break;
      case packet::text_message: {
        // For a text packet Img_Index holds the number of bytes to fetch by bulk. It comes from
        // the device, so it is limited before memory is sized from it.
        if (info.Img_Index > fremo::max_message) {
          log_printf(LOG_LEVEL_WARNING, "device text of %u bytes refused\n", info.Img_Index);
          break;
        }
        std::string text(info.Img_Index, '\0');
        int len = static_cast<int>(text.size());
        int r = SCANNER_ERR_OK;
        // A text of no bytes has no bulk transfer behind it; an empty message is still sent.
        if (len > 0) {
          std::lock_guard<std::recursive_mutex> lock(io_lock_);
          r = usb_ ? usb_->read_bulk(&text[0], &len) : SCANNER_ERR_DEVICE_NOT_FOUND;
        }
        if (r == SCANNER_ERR_OK) {
          text.resize(static_cast<size_t>(std::max(len, 0)));
          send_message_event(text, status_);
        }
        if (status_ == status_calibration_done) end = true;
        break;
      }
      default:
        log_printf(LOG_LEVEL_DEBUG, "Read KxEIntInfo: From = %d, Code = %d, Img_Index = %d, status = %s\n",
                   static_cast<int>(info.From), static_cast<int>(info.Code),
                   static_cast<int>(info.Img_Index), kx_scanner_err_name(status_));
        break;
    }
    if (end) break;
    kx::clock::sleep_for(milliseconds(10));
  }
  log_printf(LOG_LEVEL_DEBUG, "USB thread exit with code: %s, status = %s\n",
             kx_scanner_err_name(end_code), kx_scanner_err_name(status_));
  return status_;
}

// Passes the device's calibration texts on as events until one is marked as the last, the device
// falls silent or a read fails. Packets of other kinds are ignored.
void kx_scanner_fremo::calibration_loop() {
  auto last_packet = kx::clock::now();
  while (threads_running()) {
    KxEIntInfo info;
    int bytes = 0;
    const int ret = read_packet(info, &bytes);
    if (usb_) usb_->set_timeout(1000);
    log_printf(LOG_LEVEL_DEBUG, "size:%d\r\n", bytes);
    if (ret == SCANNER_ERR_TIMEOUT) {
      if (kx::clock::elapsed_since(last_packet) > calibration_silence_limit) {
        // Cleared before leaving because thread_handle_usb_read picks its loop by this flag: left
        // set, the next wake-up would calibrate again and not scan.
        auto_flat_requested_ = false;
        status_ = status_calibration_done;
        log_printf(LOG_LEVEL_WARNING, "设备校正超时  '%s'\n",
                   kx_scanner_err_name(status_calibration_done));
        return;
      }
      kx::clock::sleep_for(milliseconds(500));
      continue;
    }
    if (ret != SCANNER_ERR_OK) {
      auto_flat_requested_ = false;
      status_ = ret;
      return;
    }
    if (bytes == sizeof info && info.From == packet::text_message && info.Img_Index <= fremo::max_message) {
      std::lock_guard<std::recursive_mutex> lock(io_lock_);
      // Only accepted texts restart the silence limit; other packets do not.
      last_packet = kx::clock::now();
      std::string text(info.Img_Index, '\0');
      int len = static_cast<int>(text.size());
      if (len > 0 && usb_) usb_->read_bulk(&text[0], &len);
      char message[calibration_text_size] = {};
      // Takes the text up to its first zero byte and at most 2047 bytes. The buffer was zeroed, so
      // the copy stays terminated.
      const size_t n = std::min(strnlen(text.c_str(), text.size()), calibration_text_size - 1);
      memcpy(message, text.data(), n);
      unsigned code = static_cast<unsigned>(status_.load());
      send_event(SCANNER_EVENT_DEVICE_MESSAGE, message, &code);
      log_printf(LOG_LEVEL_DEBUG, "%s\n", message);
      if (info.Code == condition::text_calibration_done) {
        auto_flat_requested_ = false;
        status_ = status_calibration_done;
        return;
      }
    }
    kx::clock::sleep_for(milliseconds(10));
  }
}
