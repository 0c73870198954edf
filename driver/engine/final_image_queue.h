// The finished pages waiting for the front end to read them (synchronous
// transfer). The image-process thread puts, the front end's thread fetches.
#pragma once

#include "platform/tiny_buffer.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class final_image_queue {
 public:
  struct header {
    int width = 0;
    int height = 0;
    int bits = 0;
    int channels = 0;
    int line_bytes = 0;
    uint32_t bytes = 0;
    uint32_t id = 0;
  };

  final_image_queue() = default;
  final_image_queue(const final_image_queue&) = delete;
  final_image_queue& operator=(const final_image_queue&) = delete;

  // Copies the page into a buffer of its own ("final_<process id>_<index>.dat" in the
  // folder when memory fails); false, keeping nothing, when it cannot.
  bool put(const header& head, const uint8_t* data, const std::string& folder, unsigned index);
  // Keeps the page's own memory instead of a copy when the page holds
  // exactly the header's bytes in one piece and nobody else holds it;
  // otherwise copies as above.
  bool put(const header& head, cv::Mat page, const std::string& folder, unsigned index);
  // Copies up to *len bytes of the front page from where the last read
  // stopped; *len becomes the bytes copied and *finished tells whether the
  // page is now complete (and gone). An empty queue gives *len 0 and
  // *finished true. SCANNER_ERR_OPEN_FILE_FAILED, with nothing copied or
  // consumed, when the page's bytes cannot be reached.
  int fetch(uint8_t* dst, uint32_t* len, bool* finished);
  // The front page's header; false when the queue is empty.
  bool front(header* head);
  void clear();

  size_t size();
  uint64_t bytes();

 private:
  struct entry {
    header head;
    uint32_t read_pos = 0;
    std::shared_ptr<tiny_buffer> buffer;  // or, without one, the page kept whole
    cv::Mat page;
  };

  void append(entry e);

  std::mutex lock_;
  std::vector<entry> queue_;
  uint64_t bytes_ = 0;
};
