#include "engine/kx_scanner.h"

#include "engine/image_id.h"
#include "platform/scanner_log.h"

namespace {

// Whether page `index` of one raw image's pages is the black-and-white member
// of its multi-output group.
bool is_bw_member(bool multiout, unsigned type, size_t index) {
  if (!multiout) return false;
  if (type == 0) return index % 3 == 2;
  if (type == 2 || type == 3) return index % 2 == 1;
  return false;
}

}  // namespace

void kx_scanner::process_raw_image(const usb_image& raw, uint32_t id) {
  std::lock_guard<std::recursive_mutex> lock(image_processor_lock_);
  if (!raw || !img_prc_) return;

  const unsigned mode = image_prc_param_.get(prc::mode);
  const unsigned multi_type = image_prc_param_.get(prc::multi_out);
  decode_hints hints{};
  hints.dpi = static_cast<int32_t>(img_param_.resolution_dst);
  hints.bits = 8;
  if (is_multiout_)
    hints.channels = multi_type == 3 ? 1 : 3;
  else
    hints.channels = mode == 2 || mode == 3 ? 3 : 1;
  hints.color_mode = static_cast<int32_t>(mode == 3 ? 2 : mode);
  hints.duplex = img_param_.is_duplex;
  hints.black_white = mode == 0;
  hints.raw_test = cis_raw_test_;

  img_prc_->load_raw_data(raw);
  img_prc_->decode(model_, img_param_, hints);

  if (distortion_test_) {
    const distortion_result measured = img_prc_->distortion_check();
    {
      std::lock_guard<std::mutex> guard(distortion_lock_);
      distortion_ = measured;
      distortion_val_ = static_cast<float>(measured.distortion);
    }
    distortion_test_ = false;
    log_printf(LOG_LEVEL_DEBUG, "Set distortion val is:h:%f w:%f distortion val is:%f\n",
               measured.height, measured.width, measured.distortion);
  }

  img_prc_->final();

  std::vector<cv::Mat>& pages = img_prc_->pages();
  for (size_t i = 0; i < pages.size(); ++i) {
    const cv::Mat& page = pages[i];
    final_image_queue::header head;
    head.width = page.cols;
    head.height = page.rows;
    head.bits = 8;
    head.channels = page.channels();
    head.bytes = static_cast<uint32_t>(page.total() * page.elemSize());
    head.line_bytes = page.rows ? static_cast<int>(head.bytes / page.rows) : page.cols * page.channels();
    head.id = i == 0 ? id : next_image_id();
    log_printf(LOG_LEVEL_DEBUG, "Final picture %d (%d * %d * %d) with %u bytes!\n",
               static_cast<int>(i + 1), head.width, head.height, 8 * head.channels, head.bytes);

    const uint8_t* data = page.data;
    std::vector<uint8_t> encoded;
    if (!final_img_suffix_.empty()) {
      if (encode_image(final_img_suffix_, page, encoded) != SCANNER_ERR_OK) {
        status_ = SCANNER_ERR_NO_DATA;
        break;
      }
      head.bytes = static_cast<uint32_t>(encoded.size());
      data = encoded.data();
      log_printf(LOG_LEVEL_DEBUG, "Set img type is:%s Final picture %d (%d * %d * %d) with %u bytes!\n",
                 final_img_suffix_.c_str(), static_cast<int>(i + 1), head.width, head.height,
                 8 * head.channels, head.bytes);
    }
    save_final_image(head, data, img_prc_->image_status(), is_bw_member(is_multiout_, multi_type, i));
  }
}
