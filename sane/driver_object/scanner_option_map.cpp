// The id map, the option numbers of the getters and the derived options,
// built once when the object opens its device.
#include <cstring>

#include "fixed_ids.h"
#include "sane_ex.h"
#include "sane_manager.h"
#include "scanner.h"
#include "scanner_local_schemes.h"
#include "twain_log.h"

namespace {

// Device information the data source reads by id; each maps to itself.
const int device_info_ids[] = {
    0x8849, 0x884A, 0x884B, 0x884C, 0x884D, 0x884E, 0x884F, 0x8850, 0x8851, 0x8852, 0x8853, 0x8854,
    0x8855, 0x9900, 0x9901, 0x9902, 0x9903, 0x9904, 0x885B, 0x8859, 0x885A, 0x885D, 0x8866};

// The getter slot of a fixed id; 0 for ids no getter reads.
int slot_of_fixed_id(int id) {
  if (id >= SANE_OPT_ID_IS_MULTIOUT && id < SANE_OPT_ID_COLOR_CORRECTION) return 24 + (id - SANE_OPT_ID_IS_MULTIOUT);
  if (id == SANE_OPT_ID_COLOR_CORRECTION) return 22;
  if (id == SANE_OPT_ID_DISCARDBLANK) return 95;
  return 0;
}

// Value sizes of the TWAIN side.
constexpr int switch_value = 1;
constexpr int word_value = 4;
constexpr int record_value = 24;
constexpr int text_value = 0;

}  // namespace

int scanner::build_option_map() {
  id_map_.clear();
  derived_options_.clear();
  option_numbers_.fill(-1);
  for (int id : device_info_ids) id_map_[id] = id;

  sane_manager* manager = sane_manager::instance();
  bool record_defaults = false;
  if (local_schemes_) {
    std::lock_guard<std::recursive_mutex> lock(manager->lock());
    record_defaults = manager->device_of(handle_) != nullptr;
  }

  for (int number = 1;; ++number) {
    const SANE_Option_Descriptor* d = descriptor_of(number);
    if (!d) break;
    const std::string name = d->name ? d->name : "";
    if (record_defaults) record_local_default(*local_schemes_, handle_, number, *d);

    const int fixed_id = fixed_id_of_name(name);
    if (fixed_id && fixed_id != SANE_OPT_ID_INITIAL_BOOT_TIME) {
      id_map_[fixed_id] = number;
      if (const int slot = slot_of_fixed_id(fixed_id)) option_entry(slot) = number;
    }

    // Derived options follow the order in which the driver numbers its options.
    if (name == "multiout-type") {
      register_derived_option(96, number, &scanner::handle_ex_multiout_type, word_value);
    } else if (name == "mode") {
      register_derived_option(98, number, &scanner::handle_ex_pixel_type, word_value);
      register_derived_option(97, number, &scanner::handle_ex_auto_color, word_value);
    } else if (name == "sharpen") {
      register_derived_option(99, number, &scanner::handle_ex_sharpen, word_value);
    } else if (name == "paper") {
      register_derived_option(100, number, &scanner::handle_ex_paper, word_value);
      register_derived_option(101, number, &scanner::handle_ex_paper_lateral, switch_value);
      register_derived_option(102, number, &scanner::handle_ex_auto_paper_size, switch_value);
      register_derived_option(103, number, &scanner::handle_ex_max_size_crop, switch_value);
    } else if (name == "page") {
      twain_log::line(1, "handle_ex_duplex of id: %d\r\n",
                      register_derived_option(105, number, &scanner::handle_ex_duplex, switch_value));
      twain_log::line(1, "handle_ex_discard_blank_page of id: %d\r\n",
                      register_derived_option(107, number, &scanner::handle_ex_discard_blank_page, switch_value));
      twain_log::line(1, "handle_ex_discard_blank_receipt of id: %d\r\n",
                      register_derived_option(108, number, &scanner::handle_ex_discard_blank_receipt, switch_value));
      twain_log::line(1, "handle_ex_page_fold of id: %d\r\n",
                      register_derived_option(109, number, &scanner::handle_ex_page_fold, switch_value));
    } else if (name == "bkg-fill-mode") {
      register_derived_option(106, number, &scanner::handle_ex_fill_background, switch_value);
    } else if (name == "direction") {
      register_derived_option(104, number, &scanner::handle_ex_direction, word_value);
    } else if (name == "filter") {
      register_derived_option(110, number, &scanner::handle_ex_color_filter, word_value);
      register_derived_option(111, number, &scanner::handle_ex_color_enhance, word_value);
    }
  }

  register_derived_option(112, -1, &scanner::handle_ex_final_compression, word_value);
  register_derived_option(113, -1, &scanner::handle_ex_final_format, record_value);
  register_derived_option(114, -1, &scanner::handle_ex_serial_number, text_value);
  register_derived_option(115, -1, &scanner::handle_ex_wait_scan, switch_value);
  register_derived_option(116, -1, &scanner::handle_ex_rid_hole, switch_value);
  register_derived_option(117, -1, &scanner::handle_ex_8105, text_value);
  register_derived_option(118, -1, &scanner::handle_ex_sleep_time, word_value);
  register_derived_option(119, -1, &scanner::handle_ex_firmware_version, text_value);
  register_derived_option(120, -1, &scanner::handle_ex_device_ip, text_value);

  // The data source still finds this fixed id through the getter, though the
  // map does not know it.
  if (option_entry(77) == -1) option_entry(77) = SANE_OPT_ID_BINARY_THRESHOLD;

  // Devices with per-side hole options only: the whole-page hole options act
  // on the left and right ones.
  if (option_entry(64) == -1) {
    register_derived_option(64, option_entry(86), &scanner::handle_ex_rid_hole_switch, switch_value);
    register_derived_option(65, option_entry(87), &scanner::handle_ex_rid_hole_range, word_value);
  }
  return 0;
}
