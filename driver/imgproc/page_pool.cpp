// The page memory pool: an OpenCV allocator that keeps large blocks for reuse.
#include "imgproc/page_pool.h"

#include <sys/mman.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace kx::imgproc {

namespace {

// Blocks below this go to malloc as usual: the heap recycles them well.
constexpr size_t smallest_pooled = 1u << 20;
// A steady duplex scan has up to seven pages out at once (being decoded, in
// the stages, waiting in the final queue, being read): a block dropped for
// want of room comes back as fresh memory a moment later, whose first
// writes cost about as much as decoding the page into it. Blocks beyond
// that, freed after a burst, go back to the system, so a long batch ends
// with no more memory than a short one.
constexpr size_t max_kept_blocks = 8;
constexpr size_t max_kept_bytes = size_t{768} << 20;

class pool_allocator : public cv::MatAllocator {
 public:
  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                         cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
    // A matrix over the caller's memory is none of ours.
    if (data) return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);
    size_t total = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; --i) {
      if (step) step[i] = total;
      total *= static_cast<size_t>(sizes[i]);
    }
    auto* u = new cv::UMatData(this);
    u->size = total;
    u->data = u->origdata = take(total);
    if (!u->data) {
      delete u;
      CV_Error(cv::Error::StsNoMem, "page memory");
    }
    return u;
  }

  bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override {
    return u != nullptr;
  }

  void deallocate(cv::UMatData* u) const override {
    if (!u) return;
    if (!(u->flags & cv::UMatData::USER_ALLOCATED)) give_back(u->origdata, u->size);
    delete u;
  }

  size_t kept() const {
    std::lock_guard<std::mutex> guard(lock_);
    return kept_bytes_;
  }

 private:
  struct block {
    uchar* data;
    size_t size;
  };

  // A kept block of the size, or one at most an eighth larger; else new memory.
  uchar* take(size_t size) const {
    if (size >= smallest_pooled) {
      std::lock_guard<std::mutex> guard(lock_);
      size_t best = blocks_.size();
      for (size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].size >= size && blocks_[i].size <= size + size / 8 &&
            (best == blocks_.size() || blocks_[i].size < blocks_[best].size))
          best = i;
      if (best != blocks_.size()) {
        uchar* data = blocks_[best].data;
        kept_bytes_ -= blocks_[best].size;
        blocks_.erase(blocks_.begin() + static_cast<long>(best));
        return data;
      }
    }
    if (size < smallest_pooled) return static_cast<uchar*>(malloc(size ? size : 1));
    return fresh_block(size);
  }

  // New page memory on 2 MiB boundaries, asking the kernel for huge pages:
  // a fresh page then costs a few hundred first-touch faults instead of one
  // per 4 KiB (tens of thousands for a colour page at 300 dpi).
  static uchar* fresh_block(size_t size) {
    constexpr size_t huge = size_t{2} << 20;
    const size_t rounded = (size + huge - 1) / huge * huge;
    void* data = nullptr;
    if (posix_memalign(&data, huge, rounded) != 0) return nullptr;
    madvise(data, rounded, MADV_HUGEPAGE);
    return static_cast<uchar*>(data);
  }

  // Kept while there is room; the oldest blocks make room for the newest.
  void give_back(uchar* data, size_t size) const {
    if (size < smallest_pooled || size > max_kept_bytes) {
      free(data);
      return;
    }
    std::vector<uchar*> dropped;
    {
      std::lock_guard<std::mutex> guard(lock_);
      while (!blocks_.empty() &&
             (blocks_.size() >= max_kept_blocks || kept_bytes_ + size > max_kept_bytes)) {
        dropped.push_back(blocks_.front().data);
        kept_bytes_ -= blocks_.front().size;
        blocks_.erase(blocks_.begin());
      }
      blocks_.push_back({data, size});
      kept_bytes_ += size;
    }
    for (uchar* p : dropped) free(p);
  }

  mutable std::mutex lock_;
  mutable std::vector<block> blocks_;
  mutable size_t kept_bytes_ = 0;
};

// Never destroyed: pages may outlive every other static of the process.
pool_allocator& the_pool() {
  static pool_allocator* pool = new pool_allocator;
  return *pool;
}

}  // namespace

cv::MatAllocator* page_pool() { return &the_pool(); }

void create_pooled(cv::Mat& page, cv::Size size, int type) {
  const bool mine = page.u && page.u->refcount == 1 && page.u->currAllocator == page_pool();
  if (!(mine && page.size() == size && page.type() == type && page.isContinuous() &&
        !page.isSubmatrix()))
    page.release();
  page.allocator = page_pool();
  page.create(size, type);
}

size_t page_pool_kept_bytes() { return the_pool().kept(); }

}  // namespace kx::imgproc
