// Options the layer adds for plain SANE frontends: "duplex" and "source" over
// the driver's "page", "page-width" and "page-height" over "paper".
#pragma once

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <memory>
#include <string>
#include <vector>

#include "option_descriptors.h"

struct added_option {
  std::unique_ptr<descriptor_record> record;  // made once; frontends may keep it
  int number = 0;
  const SANE_Option_Descriptor* target = nullptr;
  int target_number = 0;
  std::string default_text;
};

class added_options {
 public:
  // base: the driver's option count at open; the first added option gets it.
  explicit added_options(int base);

  // Offered every newly built driver descriptor; adds the options standing on
  // it that are not there yet.
  void offer(int target_number, const SANE_Option_Descriptor* target);
  // Forgets the entries before a rebuild; their descriptors stay for reuse.
  void clear_entries();

  added_option* find(int number);
  added_option* find(const std::string& name);
  int count() const { return static_cast<int>(entries_.size()); }
  int base() const { return base_; }

  // Text for the target option from a SANE value; null when there is none.
  // The block (malloc) holds the target's size + 4 bytes; *size = the target's size.
  char* to_target_text(const added_option& entry, const void* value, int* size);
  // SANE value from the target's current text.
  void from_target_text(const added_option& entry, const std::string& text, void* value);
  // The default value as a malloc block; null for an unknown number.
  void* default_value(int number);

  // Nearest paper to a size in mm, as a default-language name.
  static const char* match_paper(int width, int height);

 private:
  added_option& slot(const std::string& name);
  void add(const std::string& name, int target_number, const SANE_Option_Descriptor* target);

  int base_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::unique_ptr<added_option>> slots_;  // one per name, kept for the device's life
  std::vector<added_option*> entries_;                // those in use, in the order added
};
