// Page memory kept for reuse: freshly mapped memory costs a page fault per
// 4 KiB on its first write, which for whole scanned pages outweighs the work
// done on them. Matrices created through the pool give their blocks back to
// it; the next page of the same size takes one again.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>

namespace kx::imgproc {

// The process's page pool. It keeps at most a few blocks, and none beyond a
// fixed total, so memory stays bounded by what a scan has in flight.
cv::MatAllocator* page_pool();

// Makes `page` an image of the size and type in pooled memory, keeping its
// block when it already fits and nobody else holds it. The samples are not set.
void create_pooled(cv::Mat& page, cv::Size size, int type);

// Bytes held for reuse now (for tests and measurements).
size_t page_pool_kept_bytes();

}  // namespace kx::imgproc
