// Print showing through from the other side faded by a contrast raise.
#include "imgproc/image_apply_refuse_inflow.h"

namespace kx::imgproc {

CImageApplyRefuseInflow::CImageApplyRefuseInflow(int contrast)
    : adjust_(std::make_unique<CImageApplyAdjustColors>(0, contrast, 1.0f)) {}

void CImageApplyRefuseInflow::apply(cv::Mat& page, int side) { adjust_->apply(page, side); }

}  // namespace kx::imgproc
