// The finished pages queue: put by the image-process thread, fetched window by window by the front end.
#include "engine/final_image_queue.h"

#include "../kx_scanner.h"
#include "engine/spill_files.h"
#include "platform/scanner_log.h"

#include <cstring>

namespace {

// Copies between a caller's bytes and a buffer window by window, so a
// file-backed buffer is never read whole.
bool copy_into(tiny_buffer* buf, const uint8_t* src, uint32_t size) {
  uint32_t done = 0;
  while (done < size) {
    uint32_t len = size - done;
    // The call may shorten len to the window it gives, so the loop advances by what came back.
    uint8_t* window = buf->data(done, &len);
    // A zero-length window would leave done where it is and loop forever, so it counts as failure.
    if (!window || len == 0) return false;
    memcpy(window, src + done, len);
    done += len;
  }
  return true;
}

bool copy_out(tiny_buffer* buf, uint32_t offset, uint8_t* dst, uint32_t size) {
  uint32_t done = 0;
  while (done < size) {
    uint32_t len = size - done;
    const uint8_t* window = buf->data(offset + done, &len);
    if (!window || len == 0) return false;
    memcpy(dst + done, window, len);
    done += len;
  }
  return true;
}

}  // namespace

bool final_image_queue::put(const header& head, const uint8_t* data, const std::string& folder,
                            unsigned index) {
  auto buf = std::make_shared<tiny_buffer>(head.bytes);
  buf->init(folder, spill_file_word("final"), "dat", index);
  // Failing here leaves queue_ and bytes_ untouched, since append comes last; a page of 0 bytes
  // skips the copy and is still queued.
  if (head.bytes && !copy_into(buf.get(), data, head.bytes)) return false;
  append(entry{head, 0, std::move(buf), cv::Mat()});
  return true;
}

bool final_image_queue::put(const header& head, cv::Mat page, const std::string& folder,
                            unsigned index) {
  // A refcount of 1 means this parameter is the only holder, so a caller must move the page in to
  // avoid a copy. A null u marks memory the Mat does not manage, which could vanish while queued.
  const bool whole = page.u && page.u->refcount == 1 && page.isContinuous() &&
                     page.total() * page.elemSize() == head.bytes;
  if (!whole) return put(head, page.data, folder, index);
  append(entry{head, 0, nullptr, std::move(page)});
  return true;
}

void final_image_queue::append(entry e) {
  std::lock_guard<std::mutex> lock(lock_);
  // The whole page counts until its last byte is fetched; partial reads do not lower bytes_.
  bytes_ += e.head.bytes;
  queue_.push_back(std::move(e));
}

int final_image_queue::fetch(uint8_t* dst, uint32_t* len, bool* finished) {
  entry done;  // a finished page's memory goes outside the lock
  std::lock_guard<std::mutex> lock(lock_);
  *finished = false;
  if (queue_.empty()) {
    *len = 0;
    *finished = true;
    return SCANNER_ERR_OK;
  }

  entry& front = queue_.front();
  // The sum is 64-bit because two 32-bit values could wrap. With 1000 bytes, read_pos 900 and *len
  // 300, 1200 passes the end and *len becomes 100.
  if (front.read_pos + static_cast<uint64_t>(*len) >= front.head.bytes)
    *len = front.head.bytes - front.read_pos;
  if (*len && !front.buffer) {
    memcpy(dst, front.page.data + front.read_pos, *len);
  } else if (*len && !copy_out(front.buffer.get(), front.read_pos, dst, *len)) {
    log_printf(LOG_LEVEL_FATAL, "Remap final image '%s + 0x%08x' failed!\n",
               front.buffer->file().c_str(), front.read_pos);
    *len = 0;
    return SCANNER_ERR_OPEN_FILE_FAILED;
  }

  front.read_pos += *len;
  if (front.read_pos >= front.head.bytes) {
    bytes_ = bytes_ >= front.head.bytes ? bytes_ - front.head.bytes : 0;
    // Moved out before the erase, which would otherwise free the page under lock_.
    done = std::move(front);
    queue_.erase(queue_.begin());
    *finished = true;
  }
  return SCANNER_ERR_OK;
}

bool final_image_queue::front(header* head) {
  std::lock_guard<std::mutex> lock(lock_);
  if (queue_.empty()) return false;
  *head = queue_.front().head;
  return true;
}

void final_image_queue::clear() {
  // Declared before the lock, so it is destroyed after the unlock and freeing the pages does not
  // hold up other threads.
  std::vector<entry> dropped;
  std::lock_guard<std::mutex> lock(lock_);
  dropped.swap(queue_);
  bytes_ = 0;
}

size_t final_image_queue::size() {
  std::lock_guard<std::mutex> lock(lock_);
  return queue_.size();
}

uint64_t final_image_queue::bytes() {
  std::lock_guard<std::mutex> lock(lock_);
  return bytes_;
}
