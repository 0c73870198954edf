// The driver's image processor: records into pages, and the run over them.
#include "pipeline/pipeline_processor.h"

#include "../kx_scanner.h"
#include "edition.h"
#include "imgproc/image_apply_out_hole.h"
#include "pipeline/image_decoders.h"
#include "pipeline/page_decoder.h"
#include "platform/scanner_log.h"

#include <opencv2/imgproc.hpp>

#include <utility>
#include <stdexcept>

namespace kx::pipeline {

namespace model_code = kx::edition::model_code;

namespace {

// Four signature bytes are enough here, as this steers the colour choice and the black-and-white
// hint; decode_page makes its own check before decoding.
bool is_png(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' &&
         bytes[3] == 'G';
}

bool brelo_family(int m) { return m == model_code::tovan || m == model_code::brelo; }

bool cindra_family(int m) {
  return m == model_code::cindra || m == model_code::hovra || m == model_code::dulvar ||
         m == model_code::ilvek;
}

}  // namespace

pipeline_processor::pipeline_processor(int model, bool advanced)
    : image_processor(model, advanced), paper_(model) {}

pipeline_processor::~pipeline_processor() = default;

// Takes one record through three steps: split it into encoded buffers, decode each one into a
// page, then pick and order the pages for the two device families with their own colour rule.
// Parameters and hints are stored first, because the later stages read them from the members.
int pipeline_processor::decode(int model, const image_process_param& param,
                               const decode_hints& hints) {
  if (raw_data_.empty()) return SCANNER_ERR_NO_DATA;
  param_ = param;
  hints_ = hints;
  const size_t raw_bytes = raw_data_.size();
  // The raw data is moved out, not copied, so a second call without new data ends in
  // SCANNER_ERR_NO_DATA. That is also why its size was noted beforehand for the log line at the
  // end.
  const auto decoder = make_decoder(model, std::make_shared<const std::vector<uint8_t>>(std::move(raw_data_)));
  if (!decoder) return -1;
  const std::vector<shared_bytes> buffers = decoder->buffers();
  if (buffers.empty()) return -1;

  const bool colour_rule = brelo_family(model) || cindra_family(model);
  std::vector<cv::Mat> decoded;
  try {
    for (const shared_bytes& buffer : buffers) {
      if (!buffer || buffer->empty()) {
        // A side the device did not send (a front-only record): the other side still counts.
        log_printf(LOG_LEVEL_DEBUG, "decode: an empty image buffer is skipped\n");
        continue;
      }
      // Three steps in rising priority: the channel count proposes, a PNG forces gray, and the
      // colour rule may force colour again. Thus a PNG from a colour-rule model with pixtype 2 and
      // filter 0 is decoded in colour.
      bool colour = hints_.channels > 1;
      // Set anew for each buffer, so after the loop it describes the last non-empty one.
      png_ = is_png(*buffer);
      if (png_) colour = false;
      if (colour_rule && param_.pixtype == 2 && !(param_.filter == 3 && param_.multioutputtype > 2))
        colour = true;
      // Straight into the stages' blue-green-red order, in pooled memory.
      cv::Mat image;
      if (!decode_page(buffer->data(), buffer->size(), colour, image)) {
        log_printf(LOG_LEVEL_FATAL, "decode image data error\n");
        // An undecodable side is dropped without ending the record; if no side decodes, the check
        // after the loop reports no data.
        continue;
      }
      if (hints_.raw_test || !cindra_family(model)) {
        decoded.push_back(image);
      } else {
        // The right half goes first, as it is the front. An odd width loses its last column: 4961
        // gives two halves of 2480, starting at 0 and 2480. Both are views into the same sheet,
        // not copies.
        const int half = image.cols / 2;
        decoded.push_back(image(cv::Rect(half, 0, half, image.rows)));
        decoded.push_back(image(cv::Rect(0, 0, half, image.rows)));
      }
    }
  } catch (const std::exception& e) {
    log_printf(LOG_LEVEL_FATAL, "decode: %s\n", e.what());
    throw std::runtime_error(e.what());
  }
  hints_.black_white = png_;
  if (decoded.empty()) return SCANNER_ERR_NO_DATA;

  if (!colour_rule) {
    pages_ = decoded;
  } else {
    const bool holes = param_.holeratio_top > 0 || param_.holeratio_bottom > 0 ||
                       param_.holeratio_left > 0 || param_.holeratio_right > 0;
    if (holes) {
      // The ratios are percentages and the operation is given fractions: 5 becomes 0.05.
      kx::imgproc::CImageApplyOutHole op(param_.resolution_dst / 10, param_.holeratio_top / 100.0f,
                                         param_.holeratio_bottom / 100.0f,
                                         param_.holeratio_left / 100.0f,
                                         param_.holeratio_right / 100.0f, 50.0);
      op.apply(decoded, true);
    }
    log_printf(LOG_LEVEL_DEBUG, "Remove hole is '%s',Hole image buffer size is:%d\n",
               holes ? "enable" : "close", static_cast<int>(decoded.size()));
    if (hints_.raw_test) {
      pages_ = decoded;
    } else if (param_.is_duplex && decoded.size() >= 2) {
      // Swapping changes just the order in the list; no pixels are moved.
      const bool swap = param_.is_switchfrontback;
      pages_ = {decoded[swap ? 1 : 0], decoded[swap ? 0 : 1]};
    } else {
      // Simplex, or a duplex record with one side only: the pages that exist.
      pages_ = {decoded[0]};
    }
    const int turn = static_cast<int>(param_.imageRotateDegree);
    // For turns 1 and 3 the second page is also turned by 180 degrees; flip code -1 mirrors both
    // axes.
    if (pages_.size() % 2 == 0 && (turn == 1 || turn == 3)) {
      cv::Mat turned;
      cv::flip(pages_[1], turned, -1);
      pages_[1] = turned;
    }
  }
  log_printf(LOG_LEVEL_DEBUG, "Decode %u bytes to %u picture(s)\n",
             static_cast<unsigned>(raw_bytes), static_cast<unsigned>(pages_.size()));
  return pages_.empty() ? SCANNER_ERR_NO_DATA : SCANNER_ERR_OK;
}

// Finds the first large hole contour on the first page and reports the size and side ratio of the
// ellipse fitted to it. The result keeps its initial values when nothing fits.
distortion_result pipeline_processor::distortion_check() {
  distortion_result result;
  if (pages_.empty()) return result;
  // This shortens the processor's own list, so a second page is gone for whatever runs afterwards.
  pages_.resize(1);
  const cv::Mat& page = pages_[0];
  if (page.empty()) return result;
  cv::Mat gray;
  if (page.channels() == 3)
    cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  else
    gray = page.clone();
  cv::threshold(gray, gray, 127, 255, cv::THRESH_BINARY);
  std::vector<std::vector<cv::Point>> contours;
  std::vector<cv::Vec4i> hierarchy;
  cv::findContours(gray, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
  for (size_t i = 0; i < contours.size(); ++i) {
    // With RETR_CCOMP a contour that has a parent is a hole, so outer outlines are passed over.
    // fitEllipse needs at least five points.
    if (hierarchy[i][3] < 0 || contours[i].size() < 5) continue;
    if (cv::boundingRect(contours[i]).width < 100) continue;
    cv::RotatedRect box = cv::fitEllipse(contours[i]);
    // Brings the angle into -45 to 45 so that width means the horizontal extent. Each quarter turn
    // swaps the sides: 80 by 100 at 90 degrees becomes 100 by 80 at 0.
    while (box.angle > 45) {
      box.angle -= 90;
      std::swap(box.size.width, box.size.height);
    }
    while (box.angle < -45) {
      box.angle += 90;
      std::swap(box.size.width, box.size.height);
    }
    result.width = box.size.width;
    result.height = box.size.height;
    // A zero height gives 0 in place of a division by zero; 102 by 100 gives 1.02.
    result.distortion = box.size.height ? result.width / result.height : 0;
    break;
  }
  return result;
}

void pipeline_processor::ocr_auto_text_direction() { text_direction_.turn_upright(pages_); }

int pipeline_processor::load_text_direction_ocr() { return text_direction_.load(); }

void pipeline_processor::free_text_direction_ocr() { text_direction_.release(); }

std::unique_ptr<image_processor> make_pipeline_processor(int model, bool advanced) {
  return std::make_unique<pipeline_processor>(model, advanced);
}

}  // namespace kx::pipeline
