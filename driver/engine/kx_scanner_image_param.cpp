// The image-process parameter block built from the scanner object's options.
#include "engine/kx_scanner_object.h"

#include "edition.h"
#include "paper_codes.h"
#include "platform/scanner_log.h"

#include <algorithm>
#include <cstring>

namespace {

namespace model_code = kx::edition::model_code;

// The block's filter for a `filter` option code.
uint8_t block_filter(unsigned code) {
  // Indexed by option code: code 1 gives 0, code 4 gives 5, and code 0 or anything past 6 gives 3.
  // The mode branches of build_image_process_param treat 3 as the value that needs no colour pixel
  // type.
  static const uint8_t table[] = {3, 0, 1, 2, 5, 6, 7};
  return code < sizeof(table) ? table[code] : 3;
}

int hole_ratio(bool on, double range) {
  if (!on) return 0;
  // The range is a fraction, turned into a rounded whole percentage and capped at 50: 0.25 gives
  // 25, 0.8 gives 50. A side that is switched off gives 0, which keeps it out of the largest-ratio
  // choice later on.
  return std::clamp(static_cast<int>(range * 100 + 0.5), 0, 50);
}

// What every colour output leaves out.
void colour_reset(image_process_param& p) {
  // Called for multi-output and for mode 3. Mode 2 clears a smaller set of its own, and
  // is_colorcast is not touched here, so a branch that wants it off must clear it itself.
  p.textureRemove = 0;
  p.removeMorr = 0;
  p.errorExtention = 0;
  p.sharpen = 0;
  p.multi_output_red = 0;
  p.hsvcorrect = 0;
  p.fadeback = 0;
  p.detachnoise.is_detachnoise = 0;
  p.filter = 3;
}

// Prints the block as it stands after the last override. Some printed fields, such as contrast,
// brightness, scannum and hardwarecaps.en_doublefeed, are not set by build_image_process_param, so
// they show what the caller put there.
void log_block(const image_process_param& p) {
  log_printf(LOG_LEVEL_DEBUG, "ic.papertype=%d\r\n", p.papertype);
  log_printf(LOG_LEVEL_DEBUG, "ic.paperorientation=%d\r\n", p.paperorientation);
  log_printf(LOG_LEVEL_DEBUG, "ic.en_sizecheck=%d\r\n", p.en_sizecheck);
  log_printf(LOG_LEVEL_DEBUG, "ic.imageRotateDegree=%f\r\n", p.imageRotateDegree);
  log_printf(LOG_LEVEL_DEBUG, "ic.is_duplex=%d\r\n", p.is_duplex);
  log_printf(LOG_LEVEL_DEBUG, "ic.en_fold=%d\r\n", p.en_fold);
  log_printf(LOG_LEVEL_DEBUG, "ic.pixtype=%d\r\n", p.pixtype);
  log_printf(LOG_LEVEL_DEBUG, "ic.automaticcolor=%d\r\n", p.automaticcolor);
  log_printf(LOG_LEVEL_DEBUG, "ic.automaticcolortype=%d\r\n", p.automaticcolortype);
  log_printf(LOG_LEVEL_DEBUG, "ic.resolution_dst=%f\r\n", p.resolution_dst);
  log_printf(LOG_LEVEL_DEBUG, "ic.resolution_native=%f\r\n", p.resolution_native);
  log_printf(LOG_LEVEL_DEBUG, "ic.gamma=%f\r\n", p.gamma);
  log_printf(LOG_LEVEL_DEBUG, "ic.contrast=%f\r\n", p.contrast);
  log_printf(LOG_LEVEL_DEBUG, "ic.brightness=%f\r\n", p.brightness);
  log_printf(LOG_LEVEL_DEBUG, "ic.threshold=%f\r\n", p.threshold);
  log_printf(LOG_LEVEL_DEBUG, "ic.is_autocontrast=%d\r\n", p.is_autocontrast);
  log_printf(LOG_LEVEL_DEBUG, "ic.is_autocrop=%d\r\n", p.is_autocrop);
  log_printf(LOG_LEVEL_DEBUG, "ic.is_autodiscradblank_normal=%d\r\n", p.is_autodiscradblank_normal);
  log_printf(LOG_LEVEL_DEBUG, "ic.discardblank_percent=%d\r\n", p.discardblank_percent);
  log_printf(LOG_LEVEL_DEBUG, "ic.is_autodiscradblank_vince=%d\r\n", p.is_autodiscradblank_vince);
  log_printf(LOG_LEVEL_DEBUG, "ic.is_switchfrontback=%d\r\n", p.is_switchfrontback);
  log_printf(LOG_LEVEL_DEBUG, "ic.autodescrew=%d\r\n", p.autodescrew);
  log_printf(LOG_LEVEL_DEBUG, "ic.fillhole.multi_output_red=%d\r\n", p.multi_output_red);
  log_printf(LOG_LEVEL_DEBUG, "ic.hsvcorrect=%d\r\n", p.hsvcorrect);
  log_printf(LOG_LEVEL_DEBUG, "ic.filter=%d\r\n", p.filter);
  log_printf(LOG_LEVEL_DEBUG, "ic.sharpen=%d\r\n", p.sharpen);
  log_printf(LOG_LEVEL_DEBUG, "ic.enhance_color=%d\r\n", p.enhance_color);
  log_printf(LOG_LEVEL_DEBUG, "ic.fillbackground=%d\r\n", p.fillbackground);
  log_printf(LOG_LEVEL_DEBUG, "ic.is_convex=%d\r\n", p.is_convex);
  log_printf(LOG_LEVEL_DEBUG, "ic.noise=%d\r\n", p.noise);
  log_printf(LOG_LEVEL_DEBUG, "ic.indent=%d\r\n", p.indent);
  log_printf(LOG_LEVEL_DEBUG, "ic.AutoCrop_threshold=%d\r\n", p.AutoCrop_threshold);
  log_printf(LOG_LEVEL_DEBUG, "ic.scannum=%d\r\n", p.scannum);
  log_printf(LOG_LEVEL_DEBUG, "ic.is_backrotate180=%d\r\n", p.is_backrotate180);
  log_printf(LOG_LEVEL_DEBUG, "ic.is_dogeardetection=%d\r\n", p.is_dogeardetection);
  log_printf(LOG_LEVEL_DEBUG, "ic.hardwarecaps.capturepixtype=%d\r\n", p.hardwarecaps.capturepixtype);
  log_printf(LOG_LEVEL_DEBUG, "ic.hardwarecaps.en_doublefeed=%d\r\n", p.hardwarecaps.en_doublefeed);
  log_printf(LOG_LEVEL_DEBUG, "ic.hardwarecaps.en_staplecheck=%d\r\n", p.hardwarecaps.en_staplecheck);
  log_printf(LOG_LEVEL_DEBUG, "ic.hardwarecaps.en_skewcheck=%d\r\n", p.hardwarecaps.en_skewcheck);
  log_printf(LOG_LEVEL_DEBUG, "ic.hardwarecaps.skewchecklevel=%d\r\n", p.hardwarecaps.skewchecklevel);
  log_printf(LOG_LEVEL_DEBUG, "ic.hardwarecaps.reserved=%d\r\n", p.hardwarecaps.reserved);
  log_printf(LOG_LEVEL_DEBUG, "ic.fillhole.is_fillhole=%d\r\n", p.fillhole.is_fillhole);
  log_printf(LOG_LEVEL_DEBUG, "ic.fillhole.fillholeratio=%d\r\n", p.fillhole.fillholeratio);
  log_printf(LOG_LEVEL_DEBUG, "ic.detachnoise.is_detachnoise=%d\r\n", p.detachnoise.is_detachnoise);
  log_printf(LOG_LEVEL_DEBUG, "ic.detachnoise.detachnoise=%d\r\n", p.detachnoise.detachnoise);
  log_printf(LOG_LEVEL_DEBUG, "ic.is_autotext=%d\r\n", p.is_autotext);
  log_printf(LOG_LEVEL_DEBUG, "ic.isfillcolor=%d\r\n", p.isfillcolor);
  log_printf(LOG_LEVEL_DEBUG, "ic.detachnoise.refuseInflow=%d\r\n", p.refuseInflow);
  log_printf(LOG_LEVEL_DEBUG, "ic.colorcorrection=%d\r\n", p.colorcorrection);
  log_printf(LOG_LEVEL_DEBUG, "ic.removeMorr=%d\r\n", p.removeMorr);
  log_printf(LOG_LEVEL_DEBUG, "ic.errorExtention=%d\r\n", p.errorExtention);
  log_printf(LOG_LEVEL_DEBUG, "ic.textureRemove=%d\r\n", p.textureRemove);
  log_printf(LOG_LEVEL_DEBUG, "ic.splitimage=%d\r\n", p.splitimage);
  log_printf(LOG_LEVEL_DEBUG, "ic.cropRect.enable=%d\r\n", p.cropRect.enable);
  log_printf(LOG_LEVEL_DEBUG, "ic.cropRect.x=%d\r\n", p.cropRect.x);
  log_printf(LOG_LEVEL_DEBUG, "ic.cropRect.y=%d\r\n", p.cropRect.y);
  log_printf(LOG_LEVEL_DEBUG, "ic.cropRect.width=%d\r\n", p.cropRect.width);
  log_printf(LOG_LEVEL_DEBUG, "ic.cropRect.height=%d\r\n", p.cropRect.height);
  log_printf(LOG_LEVEL_DEBUG, "ic.multioutputtype=%d\r\n", p.multioutputtype);
  log_printf(LOG_LEVEL_DEBUG, "ic.darksample=%d\r\n", p.darksample);
  log_printf(LOG_LEVEL_DEBUG, "ic.dogeardistabce=%d\r\n", p.dogeardistabce);
  log_printf(LOG_LEVEL_DEBUG, "ic.fadeback=%d\r\n", p.fadeback);
  log_printf(LOG_LEVEL_DEBUG, "ic.fadebackrange=%d\r\n", p.fadebackrange);
  log_printf(LOG_LEVEL_DEBUG, "ic.isuoloadexceptionimage=%d\r\n", p.isuoloadexceptionimage);
  log_printf(LOG_LEVEL_DEBUG, "ic.holeratio_top=%d\r\n", p.holeratio_top);
  log_printf(LOG_LEVEL_DEBUG, "ic.holeratio_bottom=%d\r\n", p.holeratio_bottom);
  log_printf(LOG_LEVEL_DEBUG, "ic.holeratio_left=%d\r\n", p.holeratio_left);
  log_printf(LOG_LEVEL_DEBUG, "ic.holeratio_right=%d\r\n", p.holeratio_right);
  log_printf(LOG_LEVEL_DEBUG, "ic.fold_concatmode=%d\r\n", p.fold_concatmode);
  log_printf(LOG_LEVEL_DEBUG, "ic.HsvFilterType=%d\r\n", p.HsvFilterType);
  log_printf(LOG_LEVEL_DEBUG, "ic.is_colorcast=%d\r\n", p.is_colorcast);
}

}  // namespace

// Works in layers, and the order matters: first every option is copied as set, then fold and side
// holes adjust it, then the output mode clears what it does not use, and last come the limits of
// resolution and paper. A new override belongs after the plain assignment of its field. Fields not
// assigned here keep the caller's values, so p must arrive initialised.
void kx_scanner::build_image_process_param(image_process_param& p) {
  const int paper_code = static_cast<int>(image_prc_param_.get(prc::paper));
  const unsigned page = image_prc_param_.get(prc::page);
  const unsigned mode = image_prc_param_.get(prc::mode);
  auto bit = [this](prc_field f) { return static_cast<uint8_t>(image_prc_param_.is_on(f)); };

  p.papertype = static_cast<uint8_t>(twain_paper_ & 0xFF);
  p.paperorientation = paper::is_landscape(paper_code) ? 3 : 0;
  // Page values 1 to 4 scan both sides, with 2 and 3 adding blank-page removal and 4 adding the
  // fold. A distortion test forces a single side whatever the option says, but leaves the other
  // page-driven fields alone.
  p.is_duplex = page >= 1 && page <= 4 && !distortion_test_;
  p.en_fold = page == 4;
  // Mode 3 has no pixel type of its own and is passed on as 2; the mode branches below may still
  // change the value.
  p.pixtype = static_cast<int32_t>(mode == 3 ? 2 : mode);
  p.automaticcolor = is_auto_color_;
  p.automaticcolortype = 1;
  // From 300 up, is_quality_ at 0 lowers the output to 200: a setting of 600 gives 200, while 240
  // stays 240. The noise scaling, the crop rectangle and the 500 limit below all work from this
  // result, not from resolution_.
  p.resolution_dst = resolution_ >= 300 && is_quality_ == 0 ? 200.0f : static_cast<float>(resolution_);
  p.resolution_native = 200;
  p.gamma = static_cast<float>(gamma_);
  p.threshold = static_cast<float>(threshold_);
  p.is_autocontrast = 0;
  p.is_autocrop = p.papertype == twain_size::none || p.papertype == twain_size::max_size_auto_crop;
  // Page 2 and the separate discard option share this switch, while page 3 has its own two lines
  // down. With page 3 and is_discard_blank_ both set, both switches are on.
  p.is_autodiscradblank_normal = page == 2 || is_discard_blank_;
  p.discardblank_percent = blank_sensitivity_;
  p.is_autodiscradblank_vince = page == 3;
  p.is_switchfrontback = bit(prc::exchange);
  p.autodescrew = bit(prc::anti_skew);
  p.multi_output_red = bit(prc::rid_multiout_red);
  p.hsvcorrect = bit(prc::rid_answer_sheet_red);
  // A starting value only; modes 0 and 1 replace it with the chosen filter, unless multi-output is
  // on.
  p.filter = 3;
  p.sharpen = static_cast<uint8_t>(image_prc_param_.get(prc::sharpen));
  p.enhance_color = 0;
  p.fillbackground = bit(prc::erase_black_frame);
  p.is_convex = image_prc_param_.get(prc::bkg_fill_mode) == 0;
  p.noise = anti_noise_level_;
  // The noise size grows with the output resolution: level 5 stays 5 at 200, becomes 7 at 300 (7.5
  // cut off) and 15 at 600. Whole numbers of this size are exact in a float, so the equality tests
  // hold. With is_quality_ at 0 neither case is reached, as 300 and 600 have already become 200.
  if (p.resolution_dst == 300)
    p.noise = static_cast<int32_t>(anti_noise_level_ * 1.5);
  else if (p.resolution_dst == 600)
    p.noise = anti_noise_level_ * 3;
  p.indent = margin_;
  p.AutoCrop_threshold = threshold_;
  p.is_backrotate180 = bit(prc::rotate_bkg_180);
  p.is_dogeardetection = bit(prc::check_dog_ear);
  p.hardwarecaps.capturepixtype = 0;
  p.hardwarecaps.reserved = 0;
  p.fillhole.is_fillhole = bit(prc::rid_hole);
  // Holds only while no side hole is active; otherwise the largest side ratio replaces it below.
  p.fillhole.fillholeratio = static_cast<int32_t>(rid_hole_range_);
  p.detachnoise.is_detachnoise = bit(prc::noise_optimize);
  p.detachnoise.detachnoise = noise_size_;
  p.is_autotext = image_prc_param_.get(prc::direction) == 4;
  p.isfillcolor = is_fill_color_;
  p.refuseInflow = bit(prc::anti_permeate);
  p.colorcorrection = 0;
  p.removeMorr = bit(prc::rid_morr);
  p.errorExtention = bit(prc::err_extension);
  p.textureRemove = bit(prc::rid_grid);
  p.splitimage = bit(prc::split);
  p.cropRect.enable = is_custom_area_;
  // The custom area is in millimetres and becomes pixels at the output resolution, with fractions
  // cut off: 10 mm at 200 dpi is 78.74, stored as 78. Elements 0 and 1 are the left and top edges,
  // 2 and 3 the right and bottom.
  const double dpi = p.resolution_dst;
  p.cropRect.x = static_cast<int32_t>(dpi * custom_area_[0] / 25.4);
  p.cropRect.y = static_cast<int32_t>(dpi * custom_area_[1] / 25.4);
  // The corners are set one by one, so a bottom-right left or above the
  // top-left is possible; the device reads the block too and gets no
  // negative size.
  p.cropRect.width = std::max<int32_t>(
      0, static_cast<int32_t>(dpi * custom_area_[2] / 25.4 - dpi * custom_area_[0] / 25.4));
  // The edges are subtracted before the cut to whole pixels, so only one fraction is lost: from 10
  // mm to 110 mm at 200 dpi gives 787. A bottom edge above the top one gives 0.
  p.cropRect.height = std::max<int32_t>(
      0, static_cast<int32_t>(dpi * custom_area_[3] / 25.4 - dpi * custom_area_[1] / 25.4));
  p.multioutputtype = static_cast<int32_t>(image_prc_param_.get(prc::multi_out));
  p.darksample = bit(prc::dark_sample);
  p.dogeardistabce = dog_ear_size_;
  p.fadeback = bit(prc::erase_bkg);
  p.fadebackrange = bkg_color_range_;
  // Takes bit 1 of the double-feed mode, so modes 2 and 3 give 1 and modes 0 and 1 give 0; the
  // galtu model gets 0 in any mode.
  p.isuoloadexceptionimage = model_ == model_code::galtu ? 0 : (double_feed_mode_ >> 1) & 1;

  // Side holes: the largest side ratio also drives the general hole removal.
  p.holeratio_top = hole_ratio(is_rid_hole_t_, rid_hole_range_t_);
  p.holeratio_bottom = hole_ratio(is_rid_hole_b_, rid_hole_range_b_);
  p.holeratio_left = hole_ratio(is_rid_hole_l_, rid_hole_range_l_);
  p.holeratio_right = hole_ratio(is_rid_hole_r_, rid_hole_range_r_);
  const int largest =
      std::max({p.holeratio_top, p.holeratio_bottom, p.holeratio_left, p.holeratio_right});
  // Ratios of 5 at the top and 12 at the left switch general removal on with 12, even when the
  // rid_hole option is off. With all four at 0, the values taken from that option stay.
  if (largest > 0) {
    p.fillhole.is_fillhole = 1;
    p.fillhole.fillholeratio = largest;
  }

  p.fold_concatmode = static_cast<uint8_t>(fold_type_);
  p.HsvFilterType = 0;
  p.is_colorcast = is_color_correction_;
  // Fold wins over split, so a folded page is not also asked to be split.
  if (p.en_fold) p.splitimage = 0;

  // Multi-output is tested before the mode, so it decides the pixel type and the cleared stages
  // whatever mode is set. Type 3 asks for pixel type 1, the other types for 2.
  if (is_multiout_) {
    p.pixtype = image_prc_param_.get(prc::multi_out) == 3 ? 1 : 2;
    colour_reset(p);
  } else if (mode == 2) {
    // Sharpening, moiré and texture removal and the red options keep their settings here, unlike
    // in the branches that call colour_reset.
    p.filter = 3;
    p.errorExtention = 0;
    p.detachnoise.is_detachnoise = 0;
  } else if (mode == 1) {
    p.filter = block_filter(image_prc_param_.get(prc::filter));
    // A filter other than 3 forces pixel type 2, the one used for colour, although the mode itself
    // is gray. Option code 1, for example, gives filter 0 and so pixel type 2, while code 0 gives
    // filter 3 and leaves the type at 1.
    if (p.filter != 3) p.pixtype = 2;
    p.multi_output_red = 0;
    p.hsvcorrect = 0;
    p.errorExtention = 0;
    p.is_colorcast = 0;
    p.fadeback = 0;
    p.detachnoise.is_detachnoise = 0;
  } else if (mode == 0) {
    // The filter rule is the same as in mode 1, but the cleared set differs: error extension and
    // noise removal stay available here, while sharpening, moiré and texture removal are dropped.
    p.filter = block_filter(image_prc_param_.get(prc::filter));
    if (p.filter != 3) p.pixtype = 2;
    p.multi_output_red = 0;
    p.hsvcorrect = 0;
    p.fadeback = 0;
    p.sharpen = 0;
    p.removeMorr = 0;
    p.textureRemove = 0;
    p.is_colorcast = 0;
  } else if (mode == 3) {
    p.pixtype = 2;
    // Cleared separately because colour_reset leaves this field alone.
    p.is_colorcast = 0;
    colour_reset(p);
  }

  // Must follow the mode branches, since mode 1 and mode 2 leave both stages as the options set
  // them. The test uses the output resolution, so a setting of 600 lowered to 200 keeps them.
  if (p.resolution_dst >= 500 || paper::is_max_size(paper_code)) {
    p.removeMorr = 0;
    p.textureRemove = 0;
  }
  // Only the switch is cleared; the rectangle computed above stays in the block and in the log.
  if (paper::without_fixed_outline(paper_code)) p.cropRect.enable = 0;

  // Copied after the last override, so img_param_ matches what the caller receives; an adjustment
  // added below this line would be missing from it.
  memcpy(&img_param_, &p, sizeof(img_param_));
  log_block(p);
}
