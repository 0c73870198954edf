// SANE option descriptors built from the driver's option JSON, and the
// per-device entries that keep them.
#pragma once

#include <sane/sane.h>

#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <vector>

// A descriptor and everything it points to. The record's address is what a
// frontend keeps: a rebuild copies new contents into the same record.
struct descriptor_record {
  SANE_Option_Descriptor d{};
  std::string name, title, desc;
  std::vector<SANE_Word> words;         // RANGE {min, max, quant} or WORD_LIST {n, v...}
  std::unique_ptr<char[]> string_list;  // n + 1 pointers, then the texts padded to 4

  descriptor_record() = default;
  descriptor_record(const descriptor_record&) = delete;
  descriptor_record& operator=(const descriptor_record&) = delete;

  // Takes other's contents; this record's address stays.
  void take_contents(descriptor_record& other);
  // Points d at the texts and the constraint block.
  void bind();
  // Builds the STRING_LIST block from the texts.
  void set_string_list(const std::vector<std::string>& texts);
};

// One option of an open device, in the order built.
struct option_entry {
  int number = 0;    // the driver's option number
  int fixed_id = 0;  // 0 when the option has none
  std::string name;
  std::unique_ptr<descriptor_record> record;
};

// The descriptor of an option from its JSON object, or null when the object
// builds none ("type" missing, not a string or unknown).
std::unique_ptr<descriptor_record> build_descriptor(const std::string& name, const cJSON* object);

// Unit from the option's name: DPI for "resolution", MM for the area corners.
SANE_Unit unit_of_name(const std::string& name);

// The process-wide descriptor of option 0.
const SANE_Option_Descriptor* option_count_descriptor();
