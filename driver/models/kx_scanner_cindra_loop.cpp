// The reading loop of a scan or calibration on the USB thread, and the image
// transfer.
#include <algorithm>
#include <cstring>

#include "driver_statuses.h"
#include "edition.h"
#include "lang.h"
#include "models/cindra_wire.h"
#include "models/kx_scanner_cindra.h"
#include "paper_codes.h"
#include "platform/clock.h"
#include "platform/scanner_log.h"
#include "text_ids.h"
#include "usb/usb_io.h"

namespace {

using io_guard = std::lock_guard<std::recursive_mutex>;
using kx::clock::milliseconds;

// The largest single bulk read, 512 KiB. An image of 1,200,000 bytes arrives as 524288 + 524288 +
// 151424.
constexpr uint32_t image_piece = 524288;
// Bits of the length word that are not part of the byte count. They are masked off before the
// length is used as a size.
constexpr uint32_t length_flags = cindra::image_length_flags;
// Includes the terminating zero, so a calibration message carries at most 1023 bytes of text.
constexpr size_t message_buffer = 1024;
// The paper code of the device's largest scan size.
constexpr uint16_t largest_paper = twain_size::max_size;
// Reads of an image piece that time out with no byte at all before the
// transfer counts as broken.
constexpr int idle_read_limit = 3;

void poll_pause() { kx::clock::sleep_for(milliseconds(10)); }

}  // namespace

// Answers the oldest collected condition and drops the rest, so a second call in a row answers
// SCANNER_ERR_OK.
int kx_scanner_cindra::take_first_status() {
  const int first = status_list_.empty() ? SCANNER_ERR_OK : status_list_.front();
  status_list_.clear();
  return first;
}

// Each pass polls the status once and then ends the loop, records a condition or fetches one
// image. A recorded condition does not end the loop by itself: it waits in status_list_ until the
// device reports that it stopped or a time limit runs out, so images still on the device can be
// fetched first.
void kx_scanner_cindra::thread_handle_usb_read() {
  // Moved forward only by a calibration message or a fetched image. The limits below therefore
  // measure time without progress, not the length of the batch, and repeated error states do not
  // extend them.
  auto progress = kx::clock::now();
  int announced = 0;
  bool error_end = false;
  status_list_.clear();
  usbcb block{};
  // The first condition the device reported; a silent device ends with the
  // time-out itself, never as a scan that went well.
  auto end_by_time_limit = [this] {
    // A condition from the device comes first, then an error already in status_, and only then the
    // plain time-out.
    if (!status_list_.empty())
      status_ = take_first_status();
    else if (status_ == SCANNER_ERR_OK)
      status_ = SCANNER_ERR_TIMEOUT;
  };

  while (usb_thread_running()) {
    const int s = get_scanner_status(block);
    if (s != SCANNER_ERR_OK && s != SCANNER_ERR_NO_DATA)
      log_printf(LOG_LEVEL_DEBUG, "status from bulk point is '%s'\n", kx_scanner_err_name(s));

    // The device is gone: nothing more will come.
    if (s == SCANNER_ERR_DEVICE_NOT_FOUND) {
      status_ = s;
      // The lost device outranks any condition collected earlier.
      status_list_.clear();
      break;
    }
    if (s == SCANNER_ERR_DEVICE_STOPPED) {
      int end = take_first_status();
      // A condition recorded before the stop is kept even when the user cancelled; the cancel is
      // reported only when there is nothing more specific to tell.
      if (user_cancel_ && (end == SCANNER_ERR_OK || end == SCANNER_ERR_DEVICE_STOPPED))
        end = SCANNER_ERR_USER_CANCELED;
      status_ = end;
      log_printf(LOG_LEVEL_DEBUG, "'STOPSCAN' message in usb thread:%s\n", kx_scanner_err_name(end));
      break;
    }
    if (s == status_calibration_done) {
      auto_flat_requested_ = false;
      status_ = status_calibration_done;
      std::string text;
      int r;
      {
        // The text follows the status block on the same connection, so it is read under the lock
        // to keep other commands from coming in between.
        io_guard lock(io_lock_);
        r = read_text(block.length, text);
      }
      if (r == SCANNER_ERR_OK) {
        status_ = status_calibration_done;
        unsigned code = status_calibration_done;
        std::vector<char> data(text.begin(), text.end());
        data.push_back('\0');
        send_event(SCANNER_EVENT_DEVICE_MESSAGE, data.data(), &code);
      } else {
        status_ = r;
      }
      break;
    }
    if (s == status_calibration_message) {
      progress = kx::clock::now();
      status_ = status_calibration_message;
      std::string text;
      int r;
      {
        io_guard lock(io_lock_);
        r = read_text(block.length, text);
      }
      if (r != SCANNER_ERR_OK) {
        status_ = r;
        break;
      }
      status_ = status_calibration_message;
      char message[message_buffer] = {};
      // The buffer starts zeroed and the copy stops one byte short of its end, so the message is
      // terminated. A text of 2000 bytes is cut to 1023.
      memcpy(message, text.data(), text.size() < message_buffer ? text.size() : message_buffer - 1);
      unsigned code = status_calibration_message;
      send_event(SCANNER_EVENT_DEVICE_MESSAGE, message, &code);
    } else if (s != SCANNER_ERR_OK && s != SCANNER_ERR_NO_DATA) {
      // A condition seen on several polls is stored each time, which is harmless because only the
      // front entry is used.
      status_list_.push_back(s);
    } else if (s == SCANNER_ERR_NO_DATA && block.u32_Data != cindra::state::idle &&
               block.u32_Data != cindra::state::idle_too) {
      // A state the table does not name is still a condition of the device:
      // the batch must not end as if it went well.
      log_printf(LOG_LEVEL_WARNING, "unknown device state %u\n", block.u32_Data);
      status_list_.push_back(SCANNER_ERR_DEVICE_UNKNOWN_STATUS);
    }

    const long long idle = kx::clock::elapsed_since(progress).count();
    // At 600 dpi this limit does not apply and the 130 second one below decides. For 300 dpi on
    // ordinary paper the loop gives up after 30 seconds without progress.
    if (idle > 30000 && img_param_.resolution_dst != 600) {
      const uint8_t size = img_param_.papertype;
      if ((size == twain_size::max_size_auto_crop || size == twain_size::max_size) &&
          model_ == kx::edition::model_code::cindra && firmware_sup_dpi_600) {
        log_printf(LOG_LEVEL_WARNING, "while 30S\n");
      } else {
        end_by_time_limit();
        log_printf(LOG_LEVEL_WARNING, "Get Status TimeOut,get image out 30S\n");
        error_end = true;
        break;
      }
    }
    if (idle > 130000) {
      end_by_time_limit();
      log_printf(LOG_LEVEL_WARNING, "MaxSize TimeOut,Get Image 130s\n");
      error_end = true;
      break;
    }

    // Everything without an image ends the pass here. The pause keeps an idle device from being
    // polled without a break.
    if (s != SCANNER_ERR_OK || block.length == 0) {
      poll_pause();
      continue;
    }
    const uint32_t size = block.length & ~length_flags;
    log_printf(LOG_LEVEL_DEBUG, "Get Scaner Image Size:%d bytes,Image Num[%d]\n", int(size),
               announced);
    ++announced;
    // A length holding nothing but flags announces no data, so there is nothing to read or pop.
    if (size == 0) {
      poll_pause();
      continue;
    }
    // Checked before the allocation, because the size is whatever the device sent. status_ is set
    // after stop(), so the damaged-data result replaces whatever stop() recorded.
    if (size > largest_image_bytes()) {
      log_printf(LOG_LEVEL_WARNING, "image of %u bytes is larger than any page of the device\n", size);
      stop();
      status_ = SCANNER_ERR_DATA_DAMAGED;
      break;
    }
    usb_image image = alloc_usb_image(size);
    if (!image) {
      status_ = SCANNER_ERR_INSUFFICIENT_MEMORY;
      break;
    }
    // The image is popped only after it has been read and saved; a failure of either leaves the
    // loop before the pop command.
    int r = get_img_data(image);
    if (r != SCANNER_ERR_OK) {
      status_ = r;
      break;
    }
    {
      io_guard lock(io_lock_);
      r = command(cindra::command::pop_image, 0, 0);
    }
    progress = kx::clock::now();
    if (r != SCANNER_ERR_OK) {
      status_ = r;
      break;
    }
    poll_pause();
  }

  // Only the two time limits send an event here; a failed transfer has already sent its own in
  // get_img_data(). If the text cannot be loaded, the event still goes out with an empty string.
  if (error_end) {
    int err = 0;
    const char* text = lang_load_string(text_id::image_wait_timeout, &err, 0);
    std::vector<char> data;
    if (!err && text) data.assign(text, text + strlen(text));
    data.push_back('\0');
    unsigned code = static_cast<unsigned>(status_.load());
    send_event(SCANNER_EVENT_ERROR, data.data(), &code);
  }
  log_printf(LOG_LEVEL_DEBUG, "USB thread exit with code: %s, status = %s\n",
             kx_scanner_err_name(status_), kx_scanner_err_name(status_));
}

uint32_t kx_scanner_cindra::largest_image_bytes() const {
  // The device's largest paper at its highest resolution, uncompressed
  // colour, both sides in one image.
  const auto pixels = paper_table_.get_size(largest_paper, 600.0f, 0);
  // Multiplied in 64 bits because a large page could overflow 32. A page of 10000 x 15000 pixels
  // gives 900,000,000 bytes. The cap is the highest value a length can have once its flags are
  // masked off.
  const uint64_t bytes = uint64_t(pixels.first) * uint64_t(pixels.second) * 3u * 2u;
  return static_cast<uint32_t>(std::min<uint64_t>(bytes, ~length_flags));
}

// The lock is held from the read command to the last piece, so no other command can mix with the
// image bytes. It is released before the error path calls stop().
int kx_scanner_cindra::get_img_data(const usb_image& image) {
  const uint32_t size = image->size();
  int ret;
  {
    io_guard lock(io_lock_);
    ret = command(cindra::command::read_image, 0, size);
    if (ret != SCANNER_ERR_OK) {
      log_printf(LOG_LEVEL_WARNING, "get_img_data setting3288dsp::GET_IMAGE write usb: %s\n",
                 kx_scanner_err_name(ret));
    } else {
      log_printf(LOG_LEVEL_DEBUG, "get_img_data get data total len is:%d\n", int(size));
      uint32_t done = 0;
      int idle_reads = 0;
      while (done < size) {
        uint32_t len = size - done < image_piece ? size - done : image_piece;
        // data() receives the address of len, so the read below uses len as it stands after the
        // call.
        uint8_t* window = image->data(done, &len);
        if (!window || len == 0) {
          log_printf(LOG_LEVEL_FATAL, "memory(0x%08x + %u) fatal when read USB image %d !!!\n",
                     done, len, raw_img_cnt_.load());
          ret = SCANNER_ERR_INSUFFICIENT_MEMORY;
          break;
        }
        const uint32_t timeout = usb_->timeout();
        int moved = static_cast<int>(len);
        ret = usb_->read_bulk(window, &moved);
        // Only the bytes that really arrived count.
        if (moved > 0) done += static_cast<uint32_t>(moved);
        if (ret == SCANNER_ERR_OK && moved > 0) {
          idle_reads = 0;
          continue;
        }
        if (ret != SCANNER_ERR_OK && ret != SCANNER_ERR_TIMEOUT) {
          log_printf(LOG_LEVEL_WARNING, "get_img_data read_data:%s!!! \n", kx_scanner_err_name(ret));
          break;
        }
        // A long time-out has already waited enough and ends the transfer at once; shorter ones
        // are retried. With the 2000 ms set by the status poll, three empty reads give up after
        // about 6 seconds.
        if (ret == SCANNER_ERR_TIMEOUT && timeout > 3000) {
          log_printf(LOG_LEVEL_WARNING, "get_img_data read_data:%s!!!  ,get_timeout is %d\n",
                     kx_scanner_err_name(ret), int(timeout));
          break;
        }
        // A read that moved some bytes before timing out counts as progress. A successful read of
        // zero bytes counts as idle too.
        idle_reads = moved > 0 ? 0 : idle_reads + 1;
        if (idle_reads >= idle_read_limit) {
          ret = SCANNER_ERR_TIMEOUT;
          break;
        }
        // Clears a tolerated time-out. Otherwise an image whose last bytes came together with a
        // time-out would be complete and yet reported as failed.
        ret = SCANNER_ERR_OK;
      }
    }
  }
  if (ret != SCANNER_ERR_OK) {
    log_printf(LOG_LEVEL_WARNING, "Read image data from USB err: %s\n", kx_scanner_err_name(ret));
    stop();
    std::string text = "获取图像异常";
    text += "-";
    text += "扫描停止";
    std::vector<char> data(text.begin(), text.end());
    data.push_back('\0');
    unsigned code = static_cast<unsigned>(ret);
    send_event(SCANNER_EVENT_ERROR, data.data(), &code);
    return ret;
  }
  status_ = save_usb_data(image);
  return status_;
}
