// The stage operations of the image processor, each run over its pages.
#include "pipeline/pipeline_processor.h"

#include "edition.h"
#include "imgproc/color_test.h"
#include "imgproc/image_apply_adjust_colors.h"
#include "imgproc/image_apply_auto_crop.h"
#include "imgproc/image_apply_bw_binary.h"
#include "imgproc/image_apply_channel.h"
#include "imgproc/image_apply_color_cast_correct.h"
#include "imgproc/image_apply_concatenation.h"
#include "imgproc/image_apply_custom_crop.h"
#include "imgproc/image_apply_custom_gamma.h"
#include "imgproc/image_apply_detach_noise.h"
#include "imgproc/image_apply_discard_blank.h"
#include "imgproc/image_apply_fade_back_color.h"
#include "imgproc/image_apply_filter.h"
#include "imgproc/image_apply_hsv_correct.h"
#include "imgproc/image_apply_refuse_inflow.h"
#include "imgproc/image_apply_resize.h"
#include "imgproc/image_apply_rotation.h"
#include "imgproc/image_multi.h"
#include "imgproc/image_multi_output_red.h"
#include "imgproc/page_split.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace kx::pipeline {

namespace model_code = kx::edition::model_code;
using namespace kx::imgproc;

namespace {

// Every non-empty page as side 0.
void each_page(CImageApply& op, std::vector<cv::Mat>& pages) {
  for (cv::Mat& page : pages)
    if (!page.empty()) op.apply(page, 0);
}

// Each page replaced by the pages it yields.
void expand(IMulti& op, std::vector<cv::Mat>& pages) {
  // Collected in a separate list because one page may yield several, and growing the list being
  // walked would invalidate the loop. Empty pages vanish here, unlike in each_page, which leaves
  // them in place.
  std::vector<cv::Mat> out;
  for (const cv::Mat& page : pages) {
    if (page.empty()) continue;
    for (cv::Mat& made : op.apply(page)) out.push_back(made);
  }
  pages.swap(out);
}

// The stage-10 operation: its table of 2^24 entries is built once; applying
// only reads it, so the scanners' image threads share it.
CImageApplyHSVCorrect& answer_sheet_red() {
  // A function-local static: the first caller builds it while other threads wait, and later
  // callers get the same object.
  static CImageApplyHSVCorrect op = [] {
    CImageApplyHSVCorrect made;
    // Two calls with equal second and third ranges cover both ends of the first one, 0 to 63 and
    // 200 to 255; the values between them, 64 to 199, are in neither.
    made.set_range({0, 63}, {30, 255}, {120, 255});
    made.set_range({200, 255}, {30, 255}, {120, 255});
    return made;
  }();
  return op;
}

}  // namespace

cv::Size pipeline_processor::paper_size(float dpi) const {
  const auto size = paper_.get_size(param_.papertype, dpi, param_.paperorientation);
  return cv::Size(size.first, size.second);
}

// Keeps the order of the remaining pages. Their positions do shift: when the front is dropped, the
// back becomes page 0.
void pipeline_processor::drop_empty_pages() {
  pages_.erase(std::remove_if(pages_.begin(), pages_.end(), [](const cv::Mat& m) { return m.empty(); }),
               pages_.end());
}

void pipeline_processor::auto_crop(float dpi) {
  CImageApplyAutoCrop op(param_.is_autocrop, param_.autodescrew, param_.fillbackground,
                         paper_size(dpi), param_.is_convex, param_.isfillcolor, 40.0, 8, 5, false,
                         true, 1.0, 1.0);
  op.apply(pages_, param_.is_duplex);
}

// Pages cut to their content are scaled by a factor, since their size is no longer that of the
// paper; others are brought to the paper's size at the target resolution. From 200 to 300 dpi the
// factor is 1.5. The dpi given must not be zero.
void pipeline_processor::resolution_change(float dpi) {
  const bool by_factor = param_.is_autocrop || param_.cropRect.enable;
  const float factor = param_.resolution_dst / dpi;
  const cv::Size size = paper_size(param_.resolution_dst);
  CImageApplyResize op(factor, factor, size.width, size.height, !by_factor);
  op.apply(pages_, param_.is_duplex);
}

void pipeline_processor::color_cast_correct() {
  CImageApplyColorCastCorrect op;
  each_page(op, pages_);
}

void pipeline_processor::discard_blank() {
  int deviation = param_.discardblank_percent;
  // Half as much again, truncated to an integer: 10 becomes 15, and 5 becomes 7.
  if (param_.is_autodiscradblank_vince) deviation = static_cast<int>(deviation * 1.5);
  CImageApplyDiscardBlank op(40.0, 30, deviation, 200.0);
  each_page(op, pages_);
  // The operation works on one page at a time and cannot shorten the list, so pages it has emptied
  // are removed afterwards.
  drop_empty_pages();
}

void pipeline_processor::fade_back() {
  CImageApplyFadeBackGroudColor op(40, 0, param_.fadebackrange);
  // Pages that are not three-channel are passed over, so a gray page comes out as it went in.
  for (cv::Mat& page : pages_)
    if (!page.empty() && page.channels() == 3) op.apply(page, 0);
}

void pipeline_processor::custom_crop() {
  CImageApplyCustomCrop op(param_.cropRect.x, param_.cropRect.y, param_.cropRect.width,
                           param_.cropRect.height);
  each_page(op, pages_);
}

void pipeline_processor::filter() {
  CImageApplyChannel op(param_.filter);
  each_page(op, pages_);
}

// A table from the caller takes precedence and ends the call, so the stored brightness, contrast
// and gamma are not applied on top of it, and the model test below does not matter.
void pipeline_processor::adjust_color(const uint8_t* table, int length) {
  if (table && length) {
    CImageApplyCustomGamma op(table, length);
    op.apply(pages_, param_.is_duplex);
    return;
  }
  if (kx::edition::is_fremo_code(model()) || model() == model_code::galtu) return;
  // Neutral settings skip the work altogether. Gamma is compared within 0.01 of 1, as it is a
  // floating-point value.
  if (param_.brightness == 128 && param_.contrast == 4 && param_.gamma >= 0.99f &&
      param_.gamma <= 1.01f)
    return;
  // Settings become offsets around their neutral values: brightness 138 gives 10, contrast 5 gives
  // 12 and contrast 3 gives -12.
  CImageApplyAdjustColors op(static_cast<int>(param_.brightness - 128),
                             static_cast<int>((param_.contrast - 4) * 12), param_.gamma);
  each_page(op, pages_);
}

void pipeline_processor::answer_sheet_filter_red() {
  // A reference to the shared operation; a copy would duplicate its large table for each call.
  CImageApplyHSVCorrect& op = answer_sheet_red();
  for (cv::Mat& page : pages_)
    if (!page.empty() && page.channels() == 3) op.apply(page, 0);
}

void pipeline_processor::anti_inflow(int level) {
  CImageApplyRefuseInflow op(level);
  each_page(op, pages_);
}

void pipeline_processor::color_correction() {
  CImageApplyColorCastCorrect op;
  each_page(op, pages_);
}

void pipeline_processor::fold() {
  if (pages_.size() < 2) return;  // a lone page (its partner removed as blank) stays as it is
  int mode = param_.fold_concatmode;
  // Mode 2 decides by the shape of the first page: wider than tall gives 1, otherwise, a square
  // included, 0.
  if (mode == 2) mode = pages_[0].cols > pages_[0].rows ? 1 : 0;
  CImageApplyConcatenation op(mode, cv::Scalar(0, 0, 0));
  op.apply(pages_, param_.is_duplex);
}

void pipeline_processor::orientation() {
  const int turn = static_cast<int>(param_.imageRotateDegree);
  // A turn outside 1 to 3 becomes 0. The extra half turn for backs is requested only when pages
  // are not split, as splitting changes which position in the list is a back.
  CImageApplyRotation op(turn >= 1 && turn <= 3 ? turn : 0,
                         param_.splitimage == 0 && param_.is_backrotate180);
  op.apply(pages_, param_.is_duplex);
}

void pipeline_processor::texture_remove() {
  CImageApplyFilter op(5, 9.0f, 30.0);
  each_page(op, pages_);
}

void pipeline_processor::noise_detach() {
  CImageApplyDetachNoise op(param_.detachnoise.detachnoise);
  each_page(op, pages_);
}

void pipeline_processor::error_extension() {
  CImageApplyBWBinaray op(param_.errorExtention ? 4 : 0, 120.0);
  each_page(op, pages_);
}

void pipeline_processor::multi_out_red() {
  ImageMultiOutputRed op(2);
  expand(op, pages_);
}

void pipeline_processor::sharpen() {
  // Types 1 and 3 take 5.0 as the second argument, all others 9.0.
  const int type = param_.sharpen;
  CImageApplyFilter op(type, type == 1 || type == 3 ? 5.0f : 9.0f, 30.0);
  each_page(op, pages_);
}

// Splits the pages, mirrors each piece as the model needs, then turns them all by a
// model-dependent step. The pieces are made before pages_ is cleared, because they are made from
// it.
void pipeline_processor::split(int counter) {
  std::vector<cv::Mat> made = split_pages(param_.splitimage != 0, pages_, param_.is_duplex);
  const int m = model();
  const bool fremo = kx::edition::is_fremo_code(m) || m == model_code::galtu;
  const bool brelo = m == model_code::tovan || m == model_code::brelo;
  // The condition covers both alternatives before the question mark: the brelo pair gets 0, and so
  // does a fremo or galtu model in duplex on an even counter. For those models the count therefore
  // changes the result from one call to the next.
  const int code = brelo || (fremo && counter % 2 == 0 && param_.is_duplex) ? 0 : 1;
  const bool extra_turn = m == model_code::tovan || m == model_code::cindra ||
                          m == model_code::hovra || m == model_code::dulvar ||
                          m == model_code::ilvek;
  pages_.clear();
  for (size_t i = 0; i < made.size(); ++i) {
    cv::Mat& page = made[i];
    if (page.empty()) continue;
    // Read together with the next flip: code 1 twice cancels out and leaves the page as it was,
    // while 0 followed by 1 is a half turn.
    cv::flip(page, page, code);
    cv::flip(page, page, 1);
    // The index counts the pieces as split_pages returned them, empty ones included. From the
    // third on they get another half turn: for tovan this undoes the one above, for the other four
    // models it is the only one.
    if (extra_turn && i >= 2) cv::flip(page, page, -1);
    pages_.push_back(page);
  }
  // Tovan gets 3, brelo and eskel stay at 0, and all other models get 1.
  int rotation = 0;
  if (m == model_code::tovan)
    rotation = 3;
  else if (!brelo && m != model_code::eskel)
    rotation = 1;
  CImageApplyRotation op(rotation, false);
  op.apply(pages_, param_.is_duplex);
}

void pipeline_processor::auto_matic_color(int) {
  for (cv::Mat& page : pages_) {
    // Pages already gray, or found to be colourful, are left alone, so each page is judged by
    // itself and one record may end up with a gray and a colour page.
    if (page.empty() || page.channels() != 3 || is_colourful(page)) continue;
    cv::Mat gray;
    // Converted into a separate matrix; the page then takes over the new buffer, which has one
    // channel in place of three.
    cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
    page = gray;
  }
}

void pipeline_processor::multi_out(int type) {
  IMageMulti op(type);
  expand(op, pages_);
}

}  // namespace kx::pipeline
