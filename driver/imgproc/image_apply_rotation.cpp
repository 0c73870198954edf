// Quarter and half turns of pages, the back optionally the other way round.
#include "imgproc/image_apply_rotation.h"

namespace kx::imgproc {
namespace {

// cv::transpose works in place only on square matrices.
void transpose_page(cv::Mat& page) {
  // The turned pixels land in a new buffer that page then refers to, so other matrices sharing the
  // old data stay unturned, unlike in half_turn, which flips the shared data itself.
  cv::Mat turned;
  cv::transpose(page, turned);
  page = turned;
}

void half_turn(cv::Mat& page) {
  cv::flip(page, page, 0);
  cv::flip(page, page, 1);
}

}  // namespace

CImageApplyRotation::CImageApplyRotation(int rotation, bool back_turned)
    : rotation_(rotation), back_turned_(back_turned) {}

void CImageApplyRotation::apply(std::vector<cv::Mat>& pages, bool) {
  apply_each_page_counting_sides(pages);
}

void CImageApplyRotation::apply(cv::Mat& page, int side) {
  if (page.empty() || rotation_ == 4) return;
  // The extra half turn is folded into the cases: a clockwise quarter becomes a counter-clockwise
  // one and the reverse, while rotation 2 plus a half turn is a full turn and leaves the page
  // alone.
  if (back_turned_ && side == 1) {
    switch (rotation_) {
      case 0:
        half_turn(page);
        break;
      case 1:
        transpose_page(page);
        cv::flip(page, page, 0);
        break;
      case 3:
        transpose_page(page);
        cv::flip(page, page, 1);
        break;
      default:
        break;
    }
    return;
  }
  switch (rotation_) {
    case 1:
      // Transposing makes the top row the left column; the left-right flip then moves it to the
      // right.
      transpose_page(page);
      cv::flip(page, page, 1);
      break;
    case 3:
      transpose_page(page);
      cv::flip(page, page, 0);
      break;
    case 2:
      half_turn(page);
      break;
    default:
      break;
  }
}

}  // namespace kx::imgproc
