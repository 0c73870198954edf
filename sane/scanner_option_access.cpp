// Option access of the driver object: the id map, get/set by id and the
// option-number getters.
//
// Until the option access is built, the object knows no option: the id map
// stays empty, every getter answers -1, and the operations give the answers
// of an unknown id (false, status 1) or of an unsupported request.
#include "scanner.h"

// The three output pointers are left unwritten, so a caller may read them only after a true
// result.
bool scanner::get_option_info(int, int*, int*, int*) { return false; }

// Neither argument is looked at, and no file is created or changed at the path.
bool scanner::get_log(unsigned, const char*) { return false; }

// The report callback is not called, so false here means that no value was delivered.
bool scanner::get_value(int, sane_value_report, void*) { return false; }

// The value buffer is neither read nor written back.
int scanner::set_value(int, void*) { return 1; }

// The record stays as the caller filled it.
int scanner::convert_image_format(image_format_conversion*) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }

int scanner::free_formatted_image(image_format_conversion*, int) { return SCANNER_ERR_DEVICE_NOT_SUPPORT; }

// Hands out the keys of id_map_, which are the fixed ids, not the option numbers stored beside
// them. The callback has already seen the id on which it returns false. The result is 0 after a
// full walk, an early stop or an empty map, so a caller that needs to know the difference must
// note it in param.
int scanner::enum_options(sane_option_enum fn, void* param) {
  for (const auto& entry : id_map_)
    if (!fn(static_cast<unsigned>(entry.first), param)) break;
  return 0;
}

// Translates an id argument to an option number. Below 0x8801 the argument counts as a number
// already and comes back unchecked: 5 gives 5, and a pseudo id such as 768 gives 768, so derived
// options have to be told apart by find_derived_option. From 0x8801 on the map decides, and an id
// it lacks gives -1. The lookup uses find, so asking for an unknown id adds no entry.
int scanner::option_number(int id) const {
  if (id < 0x8801) return id;
  const auto found = id_map_.find(id);
  return found == id_map_.end() ? -1 : found->second;
}

// Leaves id_map_ as it is, so enum_options has no id to report and option_number answers -1 for
// the fixed ids.
int scanner::build_option_map() { return 0; }

void scanner::apply_local_scheme(gb::sane_config_schm*) {}

// A constant, with no slot in the table behind it.
int scanner::get_option_none() { return -1; }
// From here to slot 95 each getter reads one fixed slot of the table. The slot numbers are
// independent of the vtable order, which comes from the class declaration: these definitions may
// be moved around, but a changed number makes a getter answer for a different option.
int scanner::get_option_color_correction() { return option_entry(22); }
int scanner::get_option_is_multiout() { return option_entry(24); }
int scanner::get_option_multiout_type() { return option_entry(25); }
int scanner::get_option_mode() { return option_entry(26); }
int scanner::get_option_filter() { return option_entry(27); }
int scanner::get_option_is_rid_multiout_red() { return option_entry(28); }
int scanner::get_option_is_rid_answer_sheet_red() { return option_entry(29); }
int scanner::get_option_is_erase_bkg() { return option_entry(30); }
int scanner::get_option_bkg_color_range() { return option_entry(31); }
int scanner::get_option_sharpen() { return option_entry(32); }
int scanner::get_option_is_rid_morr() { return option_entry(33); }
int scanner::get_option_is_rid_grid() { return option_entry(34); }
int scanner::get_option_is_err_extension() { return option_entry(35); }
int scanner::get_option_is_noise_optimize() { return option_entry(36); }
int scanner::get_option_noise_size() { return option_entry(37); }
// Holds the driver's own option number; the derived paper options have slots 100 to 102 and answer
// pseudo ids instead.
int scanner::get_option_paper() { return option_entry(38); }
int scanner::get_option_is_custom_area() { return option_entry(39); }
// The area takes slots 40 to 43 with both x edges before both y edges, not corner by corner.
int scanner::get_option_tl_x() { return option_entry(40); }
int scanner::get_option_br_x() { return option_entry(41); }
int scanner::get_option_tl_y() { return option_entry(42); }
int scanner::get_option_br_y() { return option_entry(43); }
int scanner::get_option_is_size_check() { return option_entry(44); }
int scanner::get_option_page() { return option_entry(45); }
int scanner::get_option_blank_sensitivity() { return option_entry(46); }
int scanner::get_option_resolution() { return option_entry(47); }
int scanner::get_option_image_quality() { return option_entry(48); }
int scanner::get_option_is_exchange() { return option_entry(49); }
int scanner::get_option_is_split() { return option_entry(50); }
int scanner::get_option_is_anti_skew() { return option_entry(51); }
int scanner::get_option_is_custom_gamma() { return option_entry(52); }
int scanner::get_option_brightness() { return option_entry(53); }
int scanner::get_option_contrast() { return option_entry(54); }
int scanner::get_option_gamma() { return option_entry(55); }
int scanner::get_option_is_erase_black_frame() { return option_entry(56); }
int scanner::get_option_is_dark_sample() { return option_entry(57); }
int scanner::get_option_threshold() { return option_entry(58); }
int scanner::get_option_anti_noise_level() { return option_entry(59); }
int scanner::get_option_margin() { return option_entry(60); }
int scanner::get_option_bkg_fill_mode() { return option_entry(61); }
int scanner::get_option_is_anti_permeate() { return option_entry(62); }
int scanner::get_option_permeate_level() { return option_entry(63); }
// Slots 64 and 65 are separate from the l, r, t and b variants in slots 86 to 93.
int scanner::get_option_is_rid_hole() { return option_entry(64); }
int scanner::get_option_search_hole_range() { return option_entry(65); }
int scanner::get_option_is_fill_color() { return option_entry(66); }
int scanner::get_option_is_ultrosonic() { return option_entry(67); }
int scanner::get_option_is_staple() { return option_entry(68); }
int scanner::get_option_scan_mode() { return option_entry(69); }
int scanner::get_option_scan_count() { return option_entry(70); }
int scanner::get_option_direction() { return option_entry(71); }
int scanner::get_option_is_rotate_bkg_180() { return option_entry(72); }
int scanner::get_option_is_check_dog_ear() { return option_entry(73); }
int scanner::get_option_dog_ear_size() { return option_entry(74); }
int scanner::get_option_is_check_askew() { return option_entry(75); }
int scanner::get_option_askew_range() { return option_entry(76); }
int scanner::get_option_binary_threshold() { return option_entry(77); }
int scanner::get_option_is_photo_mode() { return option_entry(78); }
int scanner::get_option_double_feed() { return option_entry(79); }
// Slot 80 gives an option number, while get_option_ex_wait_scan reads slot 115 for a pseudo id;
// the two are not interchangeable.
int scanner::get_option_is_wait_scan() { return option_entry(80); }
int scanner::get_option_feed_strength() { return option_entry(81); }
int scanner::get_option_time_to_sleep() { return option_entry(82); }
int scanner::get_option_is_auto_strength() { return option_entry(83); }
int scanner::get_option_feed_strength_value() { return option_entry(84); }
int scanner::get_option_reverse_bw() { return option_entry(85); }
// The l, r, t and b variants fill slots 86 to 93 in pairs, the switch on the even slot and its
// search range on the next one.
int scanner::get_option_is_rid_hole_l() { return option_entry(86); }
int scanner::get_option_search_hole_range_l() { return option_entry(87); }
int scanner::get_option_is_rid_hole_r() { return option_entry(88); }
int scanner::get_option_search_hole_range_r() { return option_entry(89); }
int scanner::get_option_is_rid_hole_t() { return option_entry(90); }
int scanner::get_option_search_hole_range_t() { return option_entry(91); }
int scanner::get_option_is_rid_hole_b() { return option_entry(92); }
int scanner::get_option_search_hole_range_b() { return option_entry(93); }
int scanner::get_option_fold_type() { return option_entry(94); }
// Last of the plain slots. The derived options start at 96, so one more option cannot simply take
// the next number.
int scanner::get_option_discardblank() { return option_entry(95); }
