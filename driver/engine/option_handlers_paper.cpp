// The handlers that tie options together: colour mode, paper, resolution and
// the size check, the custom-area limits, and the pruning of options a
// device lacks.
#include <lang.h>

#include <algorithm>
#include <cstring>

#include "edition.h"
#include "engine/kx_scanner_object.h"
#include "engine/option_texts.h"
#include "paper_codes.h"
#include "platform/scanner_log.h"

namespace {

namespace model_code = kx::edition::model_code;

// Handles options whose values limit one another. A new colour mode, paper or resolution is
// stored, offered to the device family and then kept, replaced or rolled back, with the value in
// force written to the caller's buffer. Paper and resolution are tested against each other, and
// each also edits the other's choices in setting_jsn_: the paper sets the highest resolution, and
// the resolution adds or removes the papers with codes 20 to 22. prune_settings has to run first,
// while the paper list still holds texts, because it finds out whether those papers are offered at
// all. A change of paper also refits the custom-area corners.
struct paper_limit {
  int width;
  int height;
};

// Custom-area limits in millimetres by paper code.
paper_limit paper_limit_of(int code) {
  // The position in the table is the paper code, so entries must not be reordered. Code 2 gives
  // 148 x 210 and code 11 gives 210 x 148, the same kind of sheet turned sideways.
  static const paper_limit limits[] = {
      {297, 420}, {210, 297}, {148, 210}, {105, 148}, {250, 353}, {176, 250}, {125, 176}, {210, 297},
      {210, 297}, {210, 297}, {297, 210}, {210, 148}, {148, 105}, {250, 176}, {176, 125},
  };
  // Negative codes and those past the table, 20 to 22 among them, get 210 x 297.
  if (code >= 0 && code < static_cast<int>(sizeof(limits) / sizeof(limits[0]))) return limits[code];
  return {210, 297};
}

// How the option model stores a paper value in a list: its string id when
// the language library knows the text, else the text.
nlohmann::json paper_list_item(int code) {
  const std::string text = paper_text_of(code);
  const int id = lang_get_string_id(text.c_str(), 0);
  if (id != -1) return id;
  return text;
}

const char* status_name(int status) { return kx_scanner_err_name(status); }

}  // namespace

int kx_scanner::setting_mode(void* data, int* len) {
  const std::string requested = read_text_value("mode", data, len);
  std::string text = requested;
  const bool exact = check_string_setting("mode", text);
  const int old = static_cast<int>(image_prc_param_.get(prc::mode));
  // -1 marks a text without a code, which the plain fallback of set_string_code could not show.
  // Code and text are then both replaced, so they still belong together.
  int code = value_code_of(value_table::color_mode, text, -1);
  if (code == -1) {
    code = 2;
    text = value_text_of(value_table::color_mode, 2);
  }
  image_prc_param_.set(prc::mode, static_cast<unsigned>(code));

  // The hook may change the code it is given, so it works on a copy and the result is taken over
  // only if it answers OK.
  int family_code = code;
  const int family = on_color_mode_changed(family_code);
  int result = SCANNER_ERR_OK;
  if (family == SCANNER_ERR_OK) {
    code = family_code;
    result = exact ? SCANNER_ERR_OK : SCANNER_ERR_NOT_EXACT;
  } else {
    // Refused (NOT_EXACT) or failed: the previous mode stays, and so does
    // its text, so that the recorded value is the one in force.
    if (family != SCANNER_ERR_NOT_EXACT) {
      log_printf(LOG_LEVEL_WARNING, "color mode change refused by the device: %s\n", status_name(family));
    }
    code = old;
    result = SCANNER_ERR_NOT_EXACT;
  }
  image_prc_param_.set(prc::mode, static_cast<unsigned>(code));
  const std::string now = value_text_of(value_table::color_mode, code);
  // Catches a hook that answers OK but switches to another mode: the text of the final code then
  // differs from the request and must be written back.
  if (now != requested) result = SCANNER_ERR_NOT_EXACT;
  // Derived from the final code, so a refused change to code 3 does not switch automatic colour
  // on.
  is_auto_color_ = code == 3;
  log_printf(LOG_LEVEL_DEBUG, "Change color mode from %s to %s = %s  color is =%s\n",
             value_text_of(value_table::color_mode, old).c_str(), requested.c_str(), status_name(result),
             now.c_str());
  if (result == SCANNER_ERR_NOT_EXACT) write_text_value("mode", data, len, now);
  // Other options depend on the mode, so the caller is told to reload in every case. Whether the
  // request was met shows only in the buffer and the log.
  return SCANNER_ERR_RELOAD_OPT_PARAM;
}

int kx_scanner::setting_paper(void* data, int* len) {
  const std::string requested = read_text_value("paper", data, len);
  std::string text = requested;
  const bool exact = check_string_setting("paper", text);
  const int old = static_cast<int>(image_prc_param_.get(prc::paper));
  int code = paper_code_of(text);
  image_prc_param_.set(prc::paper, static_cast<unsigned>(code));

  // Tested before the family hears of the paper. On a conflict the old code and its text are put
  // back and the device is left alone.
  if (!is_resolution_paper_compatible(resolution_, code)) {
    image_prc_param_.set(prc::paper, static_cast<unsigned>(old));
    write_text_value("paper", data, len, paper_text_of(old));
    return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  }

  int family_code = code;
  const int family = on_paper_changed(family_code);
  int result = exact ? SCANNER_ERR_OK : SCANNER_ERR_NOT_EXACT;
  // For paper, NOT_EXACT means that the family chose another code and it is adopted. setting_mode
  // reads the same status as a refusal and keeps the old mode.
  if (family == SCANNER_ERR_NOT_EXACT) {
    code = family_code;
    result = SCANNER_ERR_NOT_EXACT;
  } else if (family != SCANNER_ERR_OK) {
    // The previous paper stays in force, and so does its text.
    code = old;
    result = SCANNER_ERR_NOT_EXACT;
  }
  image_prc_param_.set(prc::paper, static_cast<unsigned>(code));
  text = paper_text_of(code);

  // Applies the size check again once prc::paper has its final code, so that the family's check
  // runs with the new paper.
  if (is_size_check_) {
    uint8_t on = 1;
    int one = 1;
    set_setting("is-size-check", &on, &one);
  }
  log_printf(LOG_LEVEL_DEBUG, "Change paper from %s to %s = %s\n", paper_text_of(old).c_str(), requested.c_str(),
             status_name(result));
  if (result == SCANNER_ERR_NOT_EXACT || text != requested) write_text_value("paper", data, len, text);
  // Skipped for an unchanged paper, which leaves the custom-area limits and corners as they are.
  if (code != old) set_paper_area(code);

  if (setting_jsn_.is_object() && setting_jsn_.contains("resolution")) {
    nlohmann::json& resolution = setting_jsn_["resolution"];
    const auto range = resolution.find("range");
    // The upper limit is 499 for the largest papers and 600 otherwise, which agrees with
    // follow_paper_list, where those papers disappear from 500 upwards. A range without "max" is
    // left alone.
    if (range != resolution.end() && range->is_object() && range->contains("max")) {
      (*range)["max"] = paper::is_max_size(code) ? 499 : 600;
    }
  }
  return SCANNER_ERR_RELOAD_OPT_PARAM;
}

int kx_scanner::setting_is_size_check(void* data, int*) {
  bool on = *static_cast<const uint8_t*>(data) != 0;
  const int ret = on_paper_check_changed(on);
  // Only the unsupported status writes the flag back. is_size_check_ takes the flag as the hook
  // left it, and setting_paper depends on that member.
  if (ret == SCANNER_ERR_DEVICE_NOT_SUPPORT) *static_cast<uint8_t*>(data) = on ? 1 : 0;
  is_size_check_ = on;
  log_printf(LOG_LEVEL_DEBUG, "Change paper size-checking %s = %s\n", on ? "enabled" : "disabled",
             status_name(ret));
  return ret;
}

int kx_scanner::setting_resolution(void* data, int*) {
  const int old = resolution_;
  int32_t value;
  memcpy(&value, data, sizeof(value));
  // Stored before the check because the check adjusts the member in place; the old value is kept
  // for the rollback below.
  resolution_ = value;
  int result = SCANNER_ERR_OK;
  if (!check_int_setting("resolution", resolution_)) {
    memcpy(data, &resolution_, sizeof(resolution_));
    result = SCANNER_ERR_NOT_EXACT;
  }
  // A conflict with the current paper restores the old resolution and answers NOT_EXACT, whereas
  // setting_paper answers the same conflict as unsupported.
  if (!is_resolution_paper_compatible(resolution_, static_cast<int>(image_prc_param_.get(prc::paper)))) {
    resolution_ = old;
    memcpy(data, &resolution_, sizeof(resolution_));
    return SCANNER_ERR_NOT_EXACT;
  }
  int dpi = resolution_;
  const int family = on_resolution_changed(dpi);
  log_printf(LOG_LEVEL_DEBUG, "Change resolution from %d to %d = %s\n", old, resolution_, status_name(family));
  // On these models the list of papers depends on the resolution, so the reload answer replaces
  // both the family's status and NOT_EXACT.
  if (has_max_size_paper_ && model_ != model_code::cindra && model_ != model_code::hovra) {
    follow_paper_list(resolution_);
    return SCANNER_ERR_RELOAD_OPT_PARAM;
  }
  return family ? family : result;
}

// Keeps codes 20 to 22 in the paper list only below 500 dpi. Going to 600 removes them and going
// back to 300 appends them at the end; repeating a call changes nothing, because presence is
// tested first.
void kx_scanner::follow_paper_list(int dpi) {
  if (!setting_jsn_.is_object() || !setting_jsn_.contains("paper")) return;
  nlohmann::json& paper = setting_jsn_["paper"];
  const auto range = paper.find("range");
  if (range == paper.end() || !range->is_array()) return;
  nlohmann::json& list = *range;
  for (int code = 20; code <= 22; ++code) {
    // Built in the form the model uses, id or text, since the search compares whole JSON values
    // and would miss an entry stored in the other form.
    const nlohmann::json item = paper_list_item(code);
    // Searched anew for each code, because push_back and erase invalidate earlier iterators.
    const auto at = std::find(list.begin(), list.end(), item);
    if (dpi < 500 && at == list.end()) {
      list.push_back(item);
    } else if (dpi >= 500 && at != list.end()) {
      list.erase(at);
    }
  }
}

// Fits one corner to new limits. The recorded "cur" is held to cur_min..cur_max, while "default"
// and the member are held to the wider min..max. The clamped "cur" is returned so that the
// opposite corner can use it as its lower bound.
float kx_scanner::set_float_setting_range(const std::string& name, double& member, float min, float max,
                                          float cur_min, float cur_max) {
  // Without the option nothing is changed, not even the member, and the lower bound is returned so
  // that the caller can go on.
  if (!setting_jsn_.is_object() || !setting_jsn_.contains(name)) return cur_min;
  nlohmann::json& option = setting_jsn_[name];
  const double cur = option.value("cur", 0.0);
  const double clamped_cur = std::min<double>(std::max<double>(cur, cur_min), cur_max);
  if (clamped_cur != cur) option["cur"] = clamped_cur;
  const double def = option.value("default", 0.0);
  const double clamped_def = std::min<double>(std::max<double>(def, min), max);
  if (clamped_def != def) option["default"] = clamped_def;
  member = std::min<double>(std::max<double>(member, min), max);
  const auto range = option.find("range");
  if (range != option.end() && range->is_object() && range->contains("min") && range->contains("max")) {
    (*range)["min"] = min;
    (*range)["max"] = max;
  }
  return static_cast<float>(clamped_cur);
}

void kx_scanner::set_paper_area(int paper) {
  const paper_limit limit = paper_limit_of(paper);
  paper_size_mm_[0] = limit.width;
  paper_size_mm_[1] = limit.height;
  const float w = static_cast<float>(limit.width);
  const float h = static_cast<float>(limit.height);
  // The top-left value has to be fitted first, since it is the lowest value allowed for the
  // bottom-right one. With a width of 148, recorded values of 20 and 210 become 20 and 148, and
  // 200 and 210 both become 148.
  const float left = set_float_setting_range("tl-x", custom_area_[0], 0, w, 0, w);
  set_float_setting_range("br-x", custom_area_[2], 0, w, left, w);
  const float top = set_float_setting_range("tl-y", custom_area_[1], 0, h, 0, h);
  set_float_setting_range("br-y", custom_area_[3], 0, h, top, h);
}

void kx_scanner::prune_settings() {
  // Reset first, so that a second run for another model does not keep an old answer.
  has_max_size_paper_ = false;
  if (setting_jsn_.contains("paper") && setting_jsn_["paper"].contains("range")) {
    for (const nlohmann::json& item : setting_jsn_["paper"]["range"]) {
      if (!item.is_string()) continue;
      // The list still holds default-language texts here.
      const int id = lang_get_string_id(item.get_ref<const std::string&>().c_str(), 1);
      for (int code = 20; code <= 22; ++code) {
        // The -1 of an unknown text is ruled out before the cast, which would turn it into a large
        // unsigned id.
        if (id != -1 && static_cast<uint32_t>(id) == value_id_of(value_table::paper, code)) {
          has_max_size_paper_ = true;
        }
      }
    }
  }
  const bool fremo = kx::edition::is_fremo_code(model_);
  const bool fremo_or_galtu = fremo || model_ == model_code::galtu;
  // Both waiting options go together, since the exit time means nothing without the waiting.
  if (fremo && !firmware_sup_wait_paper_) {
    erase_setting("is-wait-scan");
    erase_setting("wait-scan-exit");
  }
  // Removes the automatic switch along with both manual strength options, because all three need
  // the same firmware ability.
  if (fremo && !firmware_sup_pick_strength_) {
    erase_setting("is-auto-strength");
    erase_setting("feed-strength-value");
    erase_setting("feed-strength");
  }
  if (fremo_or_galtu && !firmware_sup_color_fill_) erase_setting("is-fill-color");
  if (fremo_or_galtu && !firmware_sup_color_corr_) erase_setting("color-correction");
  if (!firmware_sup_morr_) erase_setting("is-rid-morr");
  // Removed for these models whatever the firmware reports, unlike the options above.
  if (fremo_or_galtu) erase_setting("permeate-level");
  // Removed for every model. Its handler stays in the map, but setting_restore skips names that
  // the model no longer contains.
  erase_setting("is-rid-grid");
}
