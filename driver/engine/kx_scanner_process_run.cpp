// The image-process stages run on one raw image: crop and resize by dpi, tone, dumps, multi-output.
#include "engine/kx_scanner_object.h"

#include "edition.h"
#include "engine/image_id.h"
#include "engine/jfif_density.h"
#include "paper_codes.h"
#include "platform/scanner_log.h"

#include <opencv2/imgproc.hpp>

#include <cstdio>

namespace {

namespace model_code = kx::edition::model_code;

// Whether page `index` of one raw image's pages is the black-and-white member
// of its multi-output group.
bool is_bw_member(bool multiout, unsigned type, size_t index) {
  // Without multi-output no page is marked, whatever its position in the list.
  if (!multiout) return false;
  // Type 0 puts out groups of three with the marked page last: indexes 2, 5, 8 and so on.
  if (type == 0) return index % 3 == 2;
  // Types 2 and 3 put out pairs, so the odd indexes are marked.
  if (type == 2 || type == 3) return index % 2 == 1;
  return false;
}

}  // namespace

// Gives the dpi that run_stages hands to auto_crop. With firmware_sup_dpi_300, a requested 240
// gives 200 and a requested 600 gives 300.
float kx_scanner::crop_dpi() const {
  const float dst = img_param_.resolution_dst;
  if (model_ != model_code::cindra) return 200;
  if (firmware_sup_dpi_300) return dst >= 300 ? 300 : 200;
  if (firmware_sup_dpi_600) {
    // Only an exact 600 selects 600 here; 400 falls through to 300.
    if (dst == 600) return 600;
    return dst >= 300 ? 300 : 200;
  }
  return 200;
}

// A result of 0 means no resize: run_stages uses the value as its condition and skips
// resolution_change.
float kx_scanner::resize_dpi() const {
  const float dst = img_param_.resolution_dst;
  if (dst == img_param_.resolution_native) return 0;
  // The Tovan and Brelo devices capture 200 dpi whatever is asked.
  if (model_ == model_code::tovan || model_ == model_code::brelo) return 200;
  if (model_ == model_code::dulvar || model_ == model_code::hovra || model_ == model_code::ilvek)
    return firmware_sup_dpi_300 || firmware_sup_dpi_600 ? 0 : 200;
  if (model_ != model_code::cindra) return 0;
  if (firmware_sup_dpi_300) {
    // An exact 300 needs no resize, so the 300 below is for requests above it: 600 gives 300,
    // while 240 gives 200.
    if (dst == 300) return 0;
    return dst >= 300 ? 300 : 200;
  }
  if (firmware_sup_dpi_600) {
    if (dst == 300 || dst == 600) return 0;
    return dst >= 300 ? 300 : 200;
  }
  return 200;
}

// Returns an empty table without custom gamma, 256 entries for one channel, or 768 interleaved
// entries when pixtype is 2. The size tells adjust_color which one it gets.
std::vector<uint8_t> kx_scanner::tone_table() const {
  if (!is_custom_gamma_) return {};
  const uint8_t* first = custom_gamma_ + 32;
  if (img_param_.pixtype != 2) return std::vector<uint8_t>(first, first + 256);
  const uint8_t* master = first + 256;
  const uint8_t* third = first + 512;
  const uint8_t* fourth = first + 768;
  const uint8_t* fifth = first + 1024;
  std::vector<uint8_t> table(768);
  // Each value goes through its channel's table first and the shared one second. If fifth[10] is
  // 20 and master[20] is 35, table[30] becomes 35. The channel tables are taken in reverse order,
  // the fifth filling the first place of each triple.
  for (int i = 0; i < 256; ++i) {
    table[3 * i] = master[fifth[i]];
    table[3 * i + 1] = master[fourth[i]];
    table[3 * i + 2] = master[third[i]];
  }
  return table;
}

void kx_scanner::dump_stage(const char* label) {
  if (dump_folder_.empty() || !img_prc_) return;
  char prefix[16];
  // The number is one above the final image count, so with a count of 4 the prefix is "005_".
  snprintf(prefix, sizeof(prefix), "%03d_", final_img_cnt_.load() + 1);
  img_prc_->save_images(dump_folder_ + "/" + prefix + label + ".jpg");
}

void kx_scanner::process_raw_image(const usb_image& raw, uint32_t id) {
  // Held for the whole image. The image thread creates img_prc_ under the same lock, and the
  // reference taken below relies on the processor staying in place.
  std::lock_guard<std::recursive_mutex> lock(image_processor_lock_);
  if (!raw || !img_prc_) return;
  image_processor& prc = *img_prc_;
  const image_process_param& ip = img_param_;
  const bool fremo = kx::edition::is_fremo_code(model_) || model_ == model_code::galtu;
  const unsigned mode = image_prc_param_.get(prc::mode);
  const unsigned multi_type = image_prc_param_.get(prc::multi_out);

  decode_hints hints{};
  hints.dpi = static_cast<int32_t>(ip.resolution_dst);
  hints.bits = 8;
  // Multi-output decodes to three channels unless its type is 3, whatever the mode says.
  if (is_multiout_)
    hints.channels = multi_type == 3 ? 1 : 3;
  else
    hints.channels = mode == 2 || mode == 3 ? 3 : 1;
  hints.color_mode = static_cast<int32_t>(mode == 3 ? 2 : mode);
  hints.duplex = ip.is_duplex;
  hints.black_white = mode == 0;
  hints.raw_test = cis_raw_test_;

  prc.load_raw_data(raw);
  prc.decode(model_, ip, hints);
  dump_stage("decode");

  if (distortion_test_) {
    {
      // The old result is cleared first, so a measurement that throws leaves zeros and not the
      // values of an earlier test. The measuring itself runs outside this lock, and readers need
      // not wait for it.
      std::lock_guard<std::mutex> guard(distortion_lock_);
      distortion_ = distortion_result{};
      distortion_val_ = 0;
    }
    const distortion_result measured = prc.distortion_check();
    {
      std::lock_guard<std::mutex> guard(distortion_lock_);
      distortion_ = measured;
      distortion_val_ = static_cast<float>(measured.distortion);
    }
    // Cleared only after success: if anything above throws, the image thread's handler finds the
    // flag still set and reports status_distortion_failed instead of insufficient memory.
    distortion_test_ = false;
    log_printf(LOG_LEVEL_DEBUG, "Set distortion val is:h:%f w:%f distortion val is:%f\n",
               measured.height, measured.width, measured.distortion);
  } else if (cis_raw_test_ ||
             ((ip.papertype == twain_size::max_size_auto_crop || ip.papertype == twain_size::max_size) &&
              model_ == model_code::cindra && firmware_sup_dpi_600)) {
    // Only the stages are skipped; final() and the saving of pages below still run.
    log_printf(LOG_LEVEL_DEBUG, "raw CIS test: the image is handed over unprocessed\n");
  } else {
    run_stages(prc, fremo);
  }

  prc.final();
  dump_stage("final");

  std::vector<cv::Mat>& pages = prc.pages();
  for (size_t i = 0; i < pages.size(); ++i) {
    cv::Mat page = std::move(pages[i]);
    final_image_queue::header head;
    head.width = page.cols;
    head.height = page.rows;
    head.bits = 8;
    head.channels = page.channels();
    // Counts pixel bytes without row padding: 1000 by 500 with 3 channels is 1500000 bytes, and
    // 3000 per line.
    head.bytes = static_cast<uint32_t>(page.total() * page.elemSize());
    head.line_bytes =
        page.rows ? static_cast<int>(head.bytes / page.rows) : page.cols * page.channels();
    // The first page keeps the raw image's id; further pages, as from a split or multi-output,
    // take new ones.
    head.id = i == 0 ? id : next_image_id();
    log_printf(LOG_LEVEL_DEBUG, "Final picture %d (%d * %d * %d) with %u bytes!\n",
               static_cast<int>(i + 1), head.width, head.height, 8 * head.channels, head.bytes);

    // Moving the Mat into the queue call hands over its header and leaves the pixels where they
    // are, so this pointer stays good.
    const uint8_t* data = page.data;
    std::vector<uint8_t> encoded;
    if (!final_img_suffix_.empty()) {
      if (encode_image(final_img_suffix_, page, encoded) != SCANNER_ERR_OK) {
        status_ = SCANNER_ERR_NO_DATA;
        // The pages behind a failed one are dropped; those before it have already been passed to
        // save_final_image.
        break;
      }
      // OpenCV's JPEG writer leaves the JFIF density at 1:1 aspect; the page
      // goes out at the scan's resolution, which the header must say.
      if (final_img_suffix_ == ".jpg") set_jfif_density(encoded, resolution_, resolution_);
      // Only the byte count changes to the encoded size; width, height and line_bytes still
      // describe the unencoded page.
      head.bytes = static_cast<uint32_t>(encoded.size());
      data = encoded.data();
      log_printf(LOG_LEVEL_DEBUG,
                 "Set img type is:%s Final picture %d (%d * %d * %d) with %u bytes!\n",
                 final_img_suffix_.c_str(), static_cast<int>(i + 1), head.width, head.height,
                 8 * head.channels, head.bytes);
    }
    // An unencoded page goes on whole: the queue can keep its memory.
    save_final_image(head, data, prc.image_status(), is_bw_member(is_multiout_, multi_type, i),
                     encoded.empty() ? std::move(page) : cv::Mat());
  }
}

// The stages work one after another on the pages prc holds, so their order matters. With fremo
// set, those that test it are left out, while fade back, resizing, tone, splitting and
// multi-output can still run.
void kx_scanner::run_stages(image_processor& prc, bool fremo) {
  const image_process_param& ip = img_param_;

  if (!fremo) {
    prc.auto_crop(crop_dpi());
    dump_stage("auto_crop");
  }
  if (is_quality_ == 0 && resolution_ >= 300) {
    log_printf(LOG_LEVEL_DEBUG, "set resolution_ is :%d\n", resolution_);
    // The scale is relative to 200 dpi: 300 gives 1.5, so a page 1000 pixels wide becomes 1500.
    const double factor = resolution_ / 200.0;
    for (cv::Mat& page : prc.pages()) {
      cv::Mat larger;
      cv::resize(page, larger, cv::Size(), factor, factor, cv::INTER_LINEAR);
      page = larger;
    }
    dump_stage("quality");
  }
  if (ip.is_colorcast && !fremo) {
    prc.color_cast_correct();
    dump_stage("discardBlank");
  }
  if ((ip.is_autodiscradblank_normal || ip.is_autodiscradblank_vince) && !fremo) {
    prc.discard_blank();
    dump_stage("discardBlank");
  }
  if (ip.fadeback) {
    prc.fade_back();
    dump_stage("fadeback");
  }
  if (const float dpi = resize_dpi()) {
    prc.resolution_change(dpi);
    dump_stage("resolution_change");
  }
  if (ip.cropRect.enable && !ip.is_autocrop && !fremo) {
    prc.custom_crop();
    dump_stage("resolution_change");
  }
  const unsigned mode = image_prc_param_.get(prc::mode);
  if (ip.filter != 3 && (mode == 0 || mode == 1) && !fremo) {
    prc.filter();
    dump_stage("filter");
  }
  {
    // The vector must outlive the call, which gets a bare pointer into it. Without custom gamma
    // the stage still runs, with null and size 0.
    const std::vector<uint8_t> tone = tone_table();
    prc.adjust_color(tone.empty() ? nullptr : tone.data(), static_cast<int>(tone.size()));
    dump_stage("adjust_color");
  }
  if (ip.pixtype == 2 && ip.hsvcorrect && !fremo) {
    prc.answer_sheet_filter_red();
    dump_stage("answerSheetFilterRed");
  }
  if (ip.refuseInflow && !fremo) {
    // Maps the level to 5, 15, 25 and so on: level 2 gives 25.
    prc.anti_inflow(static_cast<int>(image_prc_param_.get(prc::permeate_level)) * 10 + 5);
    dump_stage("antiInflow");
  }
  if (ip.colorcorrection && ip.pixtype != 0 && !fremo) {
    prc.color_correction();
    dump_stage("colorCorrection");
  }
  if (ip.en_fold && !fremo) {
    prc.fold();
    dump_stage("fold");
  }
  // With is_autotext set, turning is left to ocr_auto_text_direction near the end.
  if ((ip.imageRotateDegree != 0 || ip.is_backrotate180) && !ip.is_autotext && !fremo) {
    prc.orientation();
    dump_stage("orentation");
  }
  if (ip.textureRemove && !fremo) {
    prc.texture_remove();
    dump_stage("textureRemove");
  }
  // Skipped when firmware_sup_morr_ is set; otherwise it makes the same call as the stage above.
  if (ip.removeMorr && !fremo && !firmware_sup_morr_) {
    prc.texture_remove();
    dump_stage("remove_morr");
  }
  if (ip.detachnoise.is_detachnoise && !fremo) {
    prc.noise_detach();
    dump_stage("nosieDetach");
  }
  if (ip.pixtype == 0 && !fremo) {
    prc.error_extension();
    dump_stage("errorextention");
  }
  if (ip.multi_output_red && ip.pixtype == 2) {
    prc.multi_out_red();
    dump_stage("multi_out_red");
  }
  if (ip.sharpen && !fremo) {
    prc.sharpen();
    dump_stage("sharpenType");
  }
  if (image_prc_param_.is_on(prc::split)) {
    // Raised before use and once per raw image, not once per page.
    prc.split(++split_counter_);
    dump_stage("split");
  }
  if (!ip.splitimage && !ip.multi_output_red && !is_multiout_ && ip.automaticcolor) {
    prc.auto_matic_color(ip.automaticcolortype);
    dump_stage("auto_matic_color");
  }
  if (ip.is_autotext) {
    prc.ocr_auto_text_direction();
    dump_stage("ocr_auto_txtdirect");
  }
  // Stays last: is_bw_member goes by page positions, so a later stage that dropped or reordered
  // pages would get the wrong ones marked.
  if (is_multiout_) {
    prc.multi_out(ip.multioutputtype);
    dump_stage("multi_out");
  }
}
