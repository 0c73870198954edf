// The scan: start, stop, the status poll and image reads of the reading loop.
#include "models/kx_scanner_brelo.h"

#include "driver_statuses.h"
#include "models/brelo_wire.h"
#include "models/device_states.h"
#include "platform/clock.h"
#include "platform/scanner_log.h"
#include "usb/usb_io.h"

#include <algorithm>
#include <vector>

namespace {

using std::chrono::milliseconds;

namespace command = brelo::command;
namespace state = brelo::state;

// Runs a scan from the start command to the last image. start() sends the configuration, checks
// for paper, sends the start command, wakes the reading thread and waits for it to go idle. The
// reading loop polls the device state, fetches each announced image and then pops it from the
// device, and leaves its outcome in status_. stop() sends its command, and the loop ends when the
// device reports a stopped state. USB transfers on all these paths are made under io_lock_, which
// is released between polls so that a stop can get through.
constexpr uint32_t image_piece = 0x80000;
// Device texts are short; a longer announced length is read and cut.
constexpr uint32_t message_cap = 4096;
// Measured from the last image or calibration message, not from the start of the scan, so a long
// batch does not run into it.
constexpr milliseconds idle_limit{30000};
constexpr milliseconds poll_pause{2};
constexpr milliseconds second_chance{2000};

// The device state of a status answer.
int32_t state_of(const usbcb& answer) { return static_cast<int32_t>(answer.u32_Data); }

}  // namespace

// The result is either a transfer error or the device state translated by status_of_state. Several
// states can give the same result, so callers that need the exact one look at state_of(answer),
// which is filled in only when the read succeeded.
int kx_scanner_brelo::get_scanner_status(usbcb& answer) {
  std::lock_guard<std::recursive_mutex> io(io_lock_);
  int ret = write_block(command::status, 0, 0, true);
  if (ret != SCANNER_ERR_OK) return ret;
  usb_->set_timeout(500);
  ret = read_block(answer, true);
  if (ret != SCANNER_ERR_OK) return ret;
  return brelo::status_of_state(state_of(answer));
}

int kx_scanner_brelo::pop_first_image() {
  std::lock_guard<std::recursive_mutex> io(io_lock_);
  return write_block(command::pop_image, 0, 0, true);
}

// Fetches one image of `size` bytes and passes it to save_usb_data. The lock is held until the
// last byte, since another request sent between two pieces would mix with the image data; a stop()
// from another thread waits that long.
int kx_scanner_brelo::get_img_data(uint32_t size, int image_status) {
  usb_image image = alloc_usb_image(size);
  if (!image) return SCANNER_ERR_INSUFFICIENT_MEMORY;
  image->set_image_status(image_status);

  int ret;
  {
    std::lock_guard<std::recursive_mutex> io(io_lock_);
    ret = write_block(command::read_image, 0, size, true);
    if (ret != SCANNER_ERR_OK) return ret;
    usb_->set_timeout(500);
    uint32_t offset = 0;
    while (offset < size) {
      // At most image_piece bytes are asked for at once. With full reads, 1200000 bytes arrive as
      // 524288, 524288 and 151424. The buffer may offer a smaller window, and the offset advances
      // only by what was really read.
      uint32_t window = std::min(size - offset, image_piece);
      uint8_t* at = image->data(offset, &window);
      if (!at || window == 0) {
        log_printf(LOG_LEVEL_FATAL, "memory(0x%08x + %u) fatal when read USB image %d !!!\n", offset,
                   std::min(size - offset, image_piece), raw_img_cnt_.load());
        return SCANNER_ERR_INSUFFICIENT_MEMORY;
      }
      int got = 0;
      ret = read_bytes(at, static_cast<int>(std::min(window, image_piece)), got);
      usb_->set_timeout(500);
      if (ret != SCANNER_ERR_OK) return ret;
      offset += static_cast<uint32_t>(got);
    }
  }
  // Done after the lock is released, so saving does not hold up other requests.
  return save_usb_data(image);
}

// Reads all announced bytes but keeps only the first message_cap. Of 5000 bytes, 4096 go into
// `text` and 904 into `rest`. Leaving the tail unread would make it look like the answer to the
// next request.
int kx_scanner_brelo::read_device_message(uint32_t length) {
  // The extra byte stays zero and ends the text even when the cap is reached.
  std::vector<char> text(std::min(length, message_cap) + 1, '\0');
  {
    std::lock_guard<std::recursive_mutex> io(io_lock_);
    std::vector<char> rest;
    uint32_t done = 0;
    while (done < length) {
      const uint32_t want = length - done;
      char* at;
      if (done < message_cap) {
        at = text.data() + done;
      } else {
        rest.resize(std::min(want, message_cap));
        at = rest.data();
      }
      const uint32_t room = done < message_cap ? std::min(want, message_cap - done)
                                                : static_cast<uint32_t>(rest.size());
      int got = 0;
      const int ret = read_bytes(at, static_cast<int>(room), got);
      if (ret != SCANNER_ERR_OK) return ret;
      done += static_cast<uint32_t>(got);
    }
  }
  // The event's length argument carries the current status code, not the text length. The reading
  // loop therefore sets status_ before it calls this method.
  unsigned len = static_cast<unsigned>(status_.load());
  send_event(SCANNER_EVENT_DEVICE_MESSAGE, text.data(), &len);
  return SCANNER_ERR_OK;
}

// `earlier_error` keeps the first failure while the loop goes on, so later images are still
// fetched and the failure is reported at the end. `t0` is the start of the idle time, and
// `first_image` allows the second look at the device after an error.
void kx_scanner_brelo::thread_handle_usb_read() {
  auto t0 = kx::clock::now();
  bool first_image = true;
  int earlier_error = SCANNER_ERR_OK;
  int ret = SCANNER_ERR_OK;

  // An image announced by `answer`: read, then taken off the device even
  // when the read failed, which keeps host and device in step.
  auto take_image = [&](const usbcb& answer, int image_status) {
    ret = get_img_data(answer.length, image_status);
    // Lack of memory ends the loop at once and the image is not popped. Other read errors are only
    // remembered.
    if (ret == SCANNER_ERR_INSUFFICIENT_MEMORY) {
      status_ = ret;
      return false;
    }
    if (ret != SCANNER_ERR_OK && earlier_error == SCANNER_ERR_OK) earlier_error = ret;
    {
      std::lock_guard<std::recursive_mutex> io(io_lock_);
      if (usb_) usb_->set_timeout(200);
    }
    pop_first_image();
    t0 = kx::clock::now();
    first_image = false;
    return true;
  };

  while (threads_running()) {
    // While a calibration request is pending the idle limit does not apply.
    if (kx::clock::elapsed_since(t0) > idle_limit && !auto_flat_requested_) {
      status_ = earlier_error ? earlier_error : SCANNER_ERR_TIMEOUT;
      break;
    }
    usbcb answer;
    ret = get_scanner_status(answer);
    if (ret == status_calibration_done) {
      auto_flat_requested_ = false;
      status_ = status_calibration_done;
      const int read = read_device_message(answer.length);
      if (read != SCANNER_ERR_OK) status_ = read;
      break;
    }
    if (ret == status_calibration_message) {
      // Each message shows that the device is still at work, so the idle time starts again.
      t0 = kx::clock::now();
      status_ = status_calibration_message;
      const int read = read_device_message(answer.length);
      if (read != SCANNER_ERR_OK) {
        status_ = read;
        break;
      }
      kx::clock::sleep_for(poll_pause);
      continue;
    }
    if (ret == SCANNER_ERR_DEVICE_NOT_FOUND) {
      status_ = ret;
      break;
    }
    if (ret == SCANNER_ERR_OK && state_of(answer) == state::image_ready) {
      if (!take_image(answer, SANE_Image_Statu_OK)) break;
      kx::clock::sleep_for(poll_pause);
      continue;
    }
    if (ret == SCANNER_ERR_DEVICE_STOPPED) {
      // A stop reports the first remembered error, if there was one, even when the device itself
      // ended normally.
      status_ = earlier_error;
      // Only state 70 is the device's normal end; the other stopped states
      // break a batch off, which is no success unless the user asked.
      if (earlier_error == SCANNER_ERR_OK && state_of(answer) != state::stopped && !user_cancel_) {
        log_printf(LOG_LEVEL_WARNING, "device stopped with state %d\n",
                   static_cast<int>(state_of(answer)));
        status_ = SCANNER_ERR_DEVICE_STOPPED;
      }
      break;
    }
    // The device is working but has no image ready: poll again after a short pause.
    if (ret == SCANNER_ERR_OK) {
      kx::clock::sleep_for(poll_pause);
      continue;
    }
    // A device error before the first image: the device may still hold the
    // page it fed.
    if (first_image && earlier_error == SCANNER_ERR_OK) {
      kx::clock::sleep_for(second_chance);
      usbcb again;
      if (get_scanner_status(again) == SCANNER_ERR_OK && state_of(again) == state::image_ready) {
        // The image is marked as a double feed only when that was the error and double_feed_mode_
        // is 2; otherwise it is passed on as a normal one.
        const bool double_feed =
            ret == SCANNER_ERR_DEVICE_DOUBLE_FEEDING && double_feed_mode_ == 2;
        // take_image overwrites `ret`, so the device's error has to be saved before the call.
        const int error = ret;
        if (!take_image(again, double_feed ? SANE_Image_Statu_Double : SANE_Image_Statu_OK)) break;
        // A read error recorded by take_image takes precedence. Either way the loop continues, but
        // the scan no longer ends as a success. Since first_image is now false, this second look
        // happens at most once per run.
        if (earlier_error == SCANNER_ERR_OK) earlier_error = error;
        continue;
      }
    }
    // The second poll may have stored its own failure in status_, so the first error is written
    // last.
    status_ = ret;
    break;
  }
  log_printf(LOG_LEVEL_DEBUG, "USB thread exit with code: %s, status = %s\n", kx_scanner_err_name(ret),
             kx_scanner_err_description(status_));
}

int kx_scanner_brelo::start(unsigned, void*, unsigned*) {
  bool busy = false;
  const int waited = wait_prev_scan_images(busy);
  if (busy) return waited;

  // Cleared before the device starts, because the reading loop uses it to tell a requested stop
  // from a batch that broke off.
  user_cancel_ = false;
  clear_queues();

  int ret = writedown_device_configuration(true);
  if (ret != SCANNER_ERR_OK) {
    status_ = ret;
    return ret;
  }

  image_process_param param{};
  param.contrast = static_cast<float>(contrast_);
  param.brightness = static_cast<float>(bright_);
  const unsigned direction = image_prc_param_.get(prc::direction);
  // A direction of 4 means no rotation here; any other value is used as degrees.
  param.imageRotateDegree = direction == 4 ? 0.0f : static_cast<float>(direction);
  if (testing_one_paper_) {
    log_printf(LOG_LEVEL_DEBUG, "scanning mode: testing ONE paper ...\n");
    param.scannum = 1;
  } else {
    // Only the low 16 bits are kept, so a count of -1 becomes 65535.
    param.scannum = static_cast<uint16_t>(scan_count_ & 0xFFFF);
  }
  param.en_sizecheck = static_cast<uint8_t>(dsp_get(dsp_config_, dsp_size_check));
  param.hardwarecaps.en_doublefeed = static_cast<uint8_t>(dsp_get(dsp_config_, dsp_double_feed));
  param.hardwarecaps.en_staplecheck = static_cast<uint8_t>(dsp_get(dsp_config_, dsp_staple));
  param.hardwarecaps.en_skewcheck = static_cast<uint8_t>(dsp_get(dsp_config_, dsp_skew));
  param.hardwarecaps.skewchecklevel = static_cast<uint8_t>(dsp_get(dsp_config_, dsp_skew_level));
  param.hardwarecaps.capturepixtype = 0;
  param.hardwarecaps.reserved = 0;
  build_image_process_param(param);
  const uint16_t scannum = param.scannum;

  log_dsp_config();

  int paper = 0;
  get_scanner_paperon(paper);
  if (!paper) {
    status_ = SCANNER_ERR_DEVICE_NO_PAPER;
    log_printf(LOG_LEVEL_WARNING, "device start status is(%s)\n",
               kx_scanner_err_description(SCANNER_ERR_DEVICE_NO_PAPER));
    return SCANNER_ERR_DEVICE_NO_PAPER;
  }

  {
    std::lock_guard<std::recursive_mutex> io(io_lock_);
    ret = write_block(command::start, scannum, 0, true);
    if (usb_) usb_->set_timeout(500);
  }
  log_printf(LOG_LEVEL_WARNING, "write start command = %s\n", kx_scanner_err_name(ret));
  if (ret == SCANNER_ERR_OK) {
    // The thread is woken only once the start command went out; after a failed write there would
    // be nothing to read. The wait for idle begins 300 ms later, which gives the thread time to
    // get going.
    wake_usb_thread();
    kx::clock::sleep_for(milliseconds(300));
    ret = wait_usb_thread_idle(SCANNER_ERR_OK);
  } else {
    status_ = ret;
  }
  log_printf(LOG_LEVEL_WARNING, "start result: %s\n", kx_scanner_err_name(ret));
  return ret;
}

int kx_scanner_brelo::stop() {
  kx_scanner::stop();
  int ret;
  {
    std::lock_guard<std::recursive_mutex> io(io_lock_);
    ret = write_block(command::stop, 0, 0, true);
  }
  // write_block has stored the busy code in status_, so after the pause that is what the caller
  // gets unless another thread has changed it.
  if (ret == SCANNER_ERR_DEVICE_BUSY) {
    log_printf(LOG_LEVEL_DEBUG, "stop status is busy\r\n");
    kx::clock::sleep_for(second_chance);
  } else if (ret == SCANNER_ERR_OK) {
    // A running scan ends when the reading loop sees the stopped state.
    return record_stop_status(SCANNER_ERR_DEVICE_STOPPED);
  }
  return status_;
}

// Polls and pops leftover images until the device has answered idle 12 times without an image in
// between. After 5 idle answers and one image, 12 more are needed, 18 polls in all. Other
// successful states are counted as packets and do not reset the run. Any status other than
// SCANNER_ERR_OK also ends the loop, and the method still returns success.
int kx_scanner_brelo::discard_prev_scan_data() {
  int packets = 0;
  int images = 0;
  int idle_run = 0;
  for (;;) {
    usbcb answer;
    if (get_scanner_status(answer) != SCANNER_ERR_OK) break;
    if (state_of(answer) == state::image_ready) {
      pop_first_image();
      ++images;
      idle_run = 0;
    } else if (state_of(answer) == state::idle) {
      if (++idle_run >= 12) break;
    } else {
      ++packets;
    }
  }
  if (packets || images)
    log_printf(LOG_LEVEL_DEBUG, "discard prev-scanning %d packets and %d images.\n", packets, images);
  return SCANNER_ERR_OK;
}
