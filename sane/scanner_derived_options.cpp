// The derived TWAIN options: values that TWAIN sees differently from the
// driver's options, each reached through a pseudo id from 768 on.
//
// Until they are built no derived option is registered: every getter answers
// -1 and a pseudo id is unknown.
#include "scanner.h"

// Takes the next counter value as the pseudo id and stores it twice: in the record that
// find_derived_option searches, and in the slot that one of the getters below reads. Slot and id
// are different numbers: with the counter at 768, registering slot 98 makes
// get_option_ex_pixel_type() answer 768. A second registration of a slot adds another record, and
// the getter then answers the newer id.
int scanner::register_derived_option(int slot, int base_option, derived_handler handler) {
  const int id = derived_counter_++;
  derived_options_.push_back({id, base_option, handler});
  option_entry(slot) = id;
  return id;
}

// The result points at the element inside derived_options_, so it holds only while that element
// stays in place. Null means the id was never registered.
const scanner::derived_option* scanner::find_derived_option(int pseudo_id) const {
  for (const auto& option : derived_options_)
    if (option.pseudo_id == pseudo_id) return &option;
  return nullptr;
}

// Slots 96 to 120 continue the table whose slots 22 to 95 serve the plain option getters. Each
// number here must equal the slot given to register_derived_option, or the getter reports another
// option's id.
int scanner::get_option_ex_multiout_type() { return option_entry(96); }
int scanner::get_option_ex_auto_color() { return option_entry(97); }
int scanner::get_option_ex_pixel_type() { return option_entry(98); }
int scanner::get_option_ex_sharpen() { return option_entry(99); }
int scanner::get_option_ex_paper() { return option_entry(100); }
int scanner::get_option_ex_paper_lateral() { return option_entry(101); }
int scanner::get_option_ex_auto_paper_size() { return option_entry(102); }
int scanner::get_option_ex_max_size_crop() { return option_entry(103); }
int scanner::get_option_ex_direction() { return option_entry(104); }
int scanner::get_option_ex_duplex() { return option_entry(105); }
int scanner::get_option_ex_fill_background() { return option_entry(106); }
int scanner::get_option_ex_discard_blank_page() { return option_entry(107); }
int scanner::get_option_ex_discard_blank_receipt() { return option_entry(108); }
int scanner::get_option_ex_page_fold() { return option_entry(109); }
int scanner::get_option_ex_color_filter() { return option_entry(110); }
int scanner::get_option_ex_color_enhance() { return option_entry(111); }
int scanner::get_option_ex_final_compression() { return option_entry(112); }
int scanner::get_option_ex_final_format() { return option_entry(113); }
int scanner::get_option_ex_serial_number() { return option_entry(114); }
int scanner::get_option_ex_wait_scan() { return option_entry(115); }
int scanner::get_option_ex_rid_hole() { return option_entry(116); }
int scanner::get_option_ex_8105() { return option_entry(117); }
int scanner::get_option_ex_sleep_time() { return option_entry(118); }
int scanner::get_option_ex_firmware_version() { return option_entry(119); }
int scanner::get_option_ex_device_ip() { return option_entry(120); }
