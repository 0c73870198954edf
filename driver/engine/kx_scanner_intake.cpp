// The scanner object's image intake: raw images in from USB, final images out to the front end.
#include "engine/kx_scanner_object.h"

#include "engine/image_id.h"
#include "engine/paper_mm.h"
#include "engine/spill_files.h"
#include "lang.h"
#include "platform/clock.h"
#include "platform/scanner_log.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds memory_wait_step(500);
// Twenty steps of 500 ms make at most about 10 seconds of waiting, before the clock's scaling.
constexpr int memory_wait_steps = 20;
const char* const no_memory_text = "内存不足或内存分配失败";

// Returns either a literal or the caller's buffer, so that buffer must live as long as the
// returned text is used. The longest unknown text needs 34 bytes with its terminator.
const char* image_status_name(int status, char* unknown, size_t size) {
  switch (status) {
    case SANE_Image_Statu_OK: return "SANE_Image_Statu_OK";
    case SANE_Image_Statu_Blank: return "SANE_Image_Statu_Blank";
    case SANE_Image_Statu_Double: return "SANE_Image_Statu_Double";
    case SANE_Image_Statu_Jammed: return "SANE_Image_Statu_Jammed";
    default:
      snprintf(unknown, size, "Unknowned image statu: 0x%X", static_cast<unsigned>(status));
      return unknown;
  }
}

// The raw dump for diagnosis; a file that cannot be made is skipped. Never
// follows a link planted under the predictable name.
void dump_raw_image(const std::string& folder, unsigned count, raw_image* image) {
  char name[32];
  snprintf(name, sizeof(name), "/%03u_usb_img.jpg", count);
  const std::string path = folder + name;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  uint32_t done = 0;
  while (done < image->size()) {
    uint32_t len = image->size() - done;
    // len goes in as the bytes still wanted and comes back as the size of the window, so an image
    // may be written in several pieces. A missing window or a short write ends the dump and leaves
    // a partial file.
    const uint8_t* window = image->data(done, &len);
    if (!window || len == 0 || write(fd, window, len) != static_cast<ssize_t>(len)) break;
    done += len;
  }
  ::close(fd);
}

// Asking for one byte checks that the buffer can really be reached, not just that it has a size;
// null and empty images fail too.
bool usable(raw_image* image) {
  uint32_t len = 1;
  return image && image->size() && image->data(0, &len);
}

}  // namespace

// Returns null when no usable buffer can be had, after reporting the error and stopping the scan;
// a size of 0 ends the same way, since usable rejects it.
usb_image kx_scanner::alloc_usb_image(uint32_t size) {
  auto image = std::make_shared<raw_image>(size);
  image->init(temp_folder_, spill_file_word("usb"), "jpg", next_spill_number());
  if (usable(image.get())) return image;

  log_printf(LOG_LEVEL_FATAL, "Can't aquire enough memory, working must be stopped!\n");
  const char* text = from_default_language(no_memory_text, nullptr);
  // The event takes a writable pointer, so the text is copied, with its terminating zero.
  std::vector<char> data(text, text + strlen(text) + 1);
  unsigned err = SCANNER_ERR_INSUFFICIENT_MEMORY;
  send_event(SCANNER_EVENT_ERROR, data.data(), &err);
  stop();
  return nullptr;
}

int kx_scanner::save_usb_data(const usb_image& image) {
  // Counted before the usability check, so an unusable image also takes a number and keeps the odd
  // and even order used for the event below.
  const unsigned count = static_cast<unsigned>(++raw_img_cnt_);
  const uint32_t size = image ? image->size() : 0;
  log_printf(LOG_LEVEL_DEBUG, "USB read one picture with %u bytes\n", size);
  if (!dump_folder_.empty() && image) dump_raw_image(dump_folder_, count, image.get());

  int ret = SCANNER_ERR_OK;
  if (!usable(image.get())) {
    ret = SCANNER_ERR_OPEN_FILE_FAILED;
  } else {
    // In async mode the final images go out by event instead of being queued, so the raw bytes
    // times ten are used as the measure: 30 MB of raw data counts as 300. Otherwise both queues
    // are added up.
    auto usage = [this] {
      float mb = static_cast<float>(raw_images_.bytes()) / 1048576.0f;
      if (async_)
        mb *= 10;
      else
        mb += static_cast<float>(final_images_.bytes()) / 1048576.0f;
      return mb;
    };
    const float limit = static_cast<float>(memory_size_);
    float use = usage();
    if (use >= limit) {
      int slept = 0;
      // Wakes early on a stop, a close, or when the front end or the image
      // thread drains a queue.
      std::unique_lock<std::mutex> lock(memory_wait_lock_);
      // The limit only delays: once the steps run out, or on a cancel or stop, the image is queued
      // all the same. An early wake-up also uses up a step, so the wait can be shorter than the
      // full time.
      while (slept < memory_wait_steps && !user_cancel_ && *run_) {
        memory_wait_.wait_for(lock, kx::clock::scaled(memory_wait_step));
        ++slept;
        use = usage();
        if (use < limit) break;
        if (slept == 1)
          log_printf(LOG_LEVEL_DEBUG, "Memory Usage is Too big:%f ,Please wait -_- ...\r\n", use);
      }
      if (slept && use >= limit && !user_cancel_)
        log_printf(LOG_LEVEL_WARNING, "Warning: memory usage(%.2fMB) maybe leading exception!\r\n",
                   use);
    }

    raw_image_queue::entry e;
    e.bytes = size;
    e.id = next_image_id();
    e.buffer = image;
    e.scan_hold = hold_scan();
    // The entry must be in the queue before the flag is set and the wake-up sent, or the image
    // thread could wake and find nothing.
    raw_images_.put(std::move(e));
    image_wake_pending_ = true;
    image_wake_.notify();
  }

  // For kinds 4 and 5 only odd counts send the event (1, 3, 5), so two raw images give one; other
  // kinds send it for each image. It is sent for an unusable image too, while the error goes back
  // in ret.
  if ((kind_ != 4 && kind_ != 5) || (count & 1)) {
    unsigned len = size;
    send_event(SCANNER_EVENT_RAW_IMAGE_RECEIVED, nullptr, &len);
  }
  return ret;
}

int kx_scanner::save_final_image(const final_image_queue::header& page_head,
                                 const uint8_t* data, int image_status, bool bw_member,
                                 cv::Mat page) {
  const int n = ++final_img_cnt_;
  final_image_queue::header head = page_head;

  const bool bw_mode = image_prc_param_.get(prc::mode) == 0 && !is_multiout_;
  // Only 8-bit gray pages with no file suffix set are packed, either in mode 0 or as the
  // black-and-white member of a multi-output. The height test also guards the division below.
  const bool to_1bit = (bw_mode || (is_multiout_ && bw_member)) && final_img_suffix_.empty() &&
                       head.channels == 1 && head.bits == 8 && head.height > 0;
  if (to_1bit) {
    // Packed straight from the page's rows.
    const cv::Mat gray(head.height, head.width, CV_8UC1, const_cast<uint8_t*>(data),
                       static_cast<size_t>(head.line_bytes));
    // Async output needs rows padded to 4 bytes, the queued one does not: a width of 100 gives 16
    // bytes a row in async mode and 13 otherwise.
    cv::Mat packed = mat_to_bitmap_1bit(gray, black_white_image_threshold_, is_reverse_bw_, async_);
    const uint32_t total = static_cast<uint32_t>(packed.total());
    head.bits = 1;
    head.channels = 1;
    head.line_bytes = static_cast<int>(total / static_cast<uint32_t>(head.height));
    head.bytes = static_cast<uint32_t>(head.height) * static_cast<uint32_t>(head.line_bytes);
    // Moving the matrix keeps its pixel block, so data still equals page.data afterwards; the
    // choice of put at the end relies on this.
    data = packed.data;
    page = std::move(packed);
    log_printf(LOG_LEVEL_DEBUG,
               "convert to 1-bit bmp(%d * %d), total = %u, len = %u , "
               "black_white_image_threshold_ =%d\n",
               head.width, head.height, head.bytes, total, black_white_image_threshold_);
  }

  if (async_) {
    scanner_image img{};
    img.id = head.id;
    img.header.format = head.channels == 3 ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    img.header.last_frame = SANE_TRUE;
    img.header.bytes_per_line = head.line_bytes;
    img.header.pixels_per_line = head.width;
    img.header.lines = head.height;
    img.header.depth = head.bits > 8 ? 8 : head.bits;
    // The low 4 bits hold the status and the next 12 the resolution: status 2 at 300 dpi gives
    // 0x12C2.
    img.flag = (static_cast<uint32_t>(image_status) & 0x0F) |
               ((static_cast<uint32_t>(resolution_) & 0x0FFF) << 4);
    img.bytes = head.bytes;
    // Points at the page's own bytes without a copy. A packed page is held only by the local page,
    // so its pixels are gone once this method returns.
    img.data = const_cast<uint8_t*>(data);
    if (image_status) {
      char unknown[40];
      log_printf(LOG_LEVEL_DEBUG, "some error with final image: %s\n",
                 image_status_name(image_status, unknown, sizeof(unknown)));
    }
    unsigned count = static_cast<unsigned>(n);
    return send_event(SCANNER_EVENT_IMAGE_OK, &img, &count);
  }

  // The matrix is handed over only when it holds the very bytes that data points at; otherwise the
  // queue is given the plain pointer.
  const bool ok = page.data && page.data == data
                     ? final_images_.put(head, std::move(page), temp_folder_, next_spill_number())
                     : final_images_.put(head, data, temp_folder_, next_spill_number());
  return ok ? SCANNER_ERR_OK : SCANNER_ERR_INSUFFICIENT_MEMORY;
}

int kx_scanner::read_image_data(void* buf, unsigned* len) {
  if (!len) return SCANNER_ERR_INVALID_PARAMETER;
  // A null buffer asks for the size: len receives the bytes of the front image, or 0 when there is
  // none, and the error code is the normal answer to this query.
  if (!buf) {
    final_image_queue::header head;
    *len = final_images_.front(&head) ? head.bytes : 0;
    return SCANNER_ERR_INSUFFICIENT_MEMORY;
  }
  if (final_images_.size() == 0) {
    *len = 0;
    return SCANNER_ERR_NO_DATA;
  }

  uint32_t got = *len;
  bool finished = false;
  const int ret = final_images_.fetch(static_cast<uint8_t*>(buf), &got, &finished);
  *len = got;
  if (ret) return ret;
  // A finished page may bring the queues under the limit, so a save_usb_data waiting for memory is
  // woken.
  if (finished) wake_memory_wait();
  // With read_to_end_ set, the last piece comes with SCANNER_ERR_NO_DATA although len bytes were
  // delivered, so a caller must use them before acting on the code.
  return finished && read_to_end_ ? SCANNER_ERR_NO_DATA : SCANNER_ERR_OK;
}

int kx_scanner::get_image_info(SANE_Parameters* params) {
  if (!params) return SCANNER_ERR_INVALID_PARAMETER;
  *params = SANE_Parameters{};
  // Blocks until a final image is queued, the run flag drops, or both threads are idle and no
  // image can be expected; the last two can leave the queue empty.
  while (final_images_.size() == 0 && *run_ &&
         !(usb_thread_waiting() && image_thread_waiting()))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  int bits;
  final_image_queue::header head;
  if (final_images_.front(&head)) {
    params->format = head.channels == 3 ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    params->last_frame = SANE_TRUE;
    params->bytes_per_line = head.line_bytes;
    params->pixels_per_line = head.width;
    params->lines = head.height;
    params->depth = head.bits > 8 ? 8 : head.bits;
    bits = params->format == SANE_FRAME_RGB ? 24 : 8;
  } else {
    const unsigned mode = image_prc_param_.get(prc::mode);
    // With no image to describe, the size is estimated from the paper and resolution options,
    // rounded to whole pixels: 210 mm at 200 dpi gives 1654.
    const auto mm = paper_size_mm(static_cast<int>(image_prc_param_.get(prc::paper)));
    params->last_frame = SANE_TRUE;
    params->depth = mode == 0 ? 1 : 8;
    params->format = mode == 2 || mode == 3 ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    params->pixels_per_line = static_cast<int>(mm.first / 25.4 * resolution_ + 0.5);
    params->lines = static_cast<int>(mm.second / 25.4 * resolution_ + 0.5);
    params->bytes_per_line =
        params->format == SANE_FRAME_RGB ? 3 * params->pixels_per_line : params->pixels_per_line;
    bits = params->format == SANE_FRAME_RGB ? 24 : 8;
  }
  log_printf(LOG_LEVEL_DEBUG, "Get image info(%d * %d * %d) = %s\n", params->pixels_per_line,
             params->lines, bits, kx_scanner_err_name(SCANNER_ERR_OK));
  return SCANNER_ERR_OK;
}
