// The conventions of plain SANE frontends: device texts, standard mode names, settable area corners.
#include "frontend_conventions.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "edition.h"
#include "lang.h"

namespace {

struct standard_value {
  const char* driver;  // default language
  const char* standard;
};

const standard_value mode_values[] = {
    {"24位彩色", SANE_VALUE_SCAN_MODE_COLOR},
    {"256级灰度", SANE_VALUE_SCAN_MODE_GRAY},
    {"黑白", SANE_VALUE_SCAN_MODE_LINEART},
};

// Copies text into a fixed field, cut to fit and always ended.
void put_text(char* field, size_t room, const char* text) {
  std::snprintf(field, room, "%s", text);
}

}  // namespace

void conventional_device_texts(scanner_info* device) {
  // The record's type holds the model's designation ("DS-500"), its model
  // field the product id.
  char designation[sizeof(device->type)];
  memcpy(designation, device->type, sizeof(designation));
  designation[sizeof(designation) - 1] = '\0';
  put_text(device->vendor, sizeof(device->vendor), kx::edition::brand_word);
  if (designation[0]) put_text(device->model, sizeof(device->model), designation);
  put_text(device->type, sizeof(device->type), "sheetfed scanner");
}

bool has_standard_values(const std::string& option_name) { return option_name == SANE_NAME_SCAN_MODE; }

std::string to_standard_value(const std::string& driver_text) {
  for (const standard_value& v : mode_values)
    if (driver_text == from_default_language(v.driver, nullptr)) return v.standard;
  return driver_text;
}

std::string to_driver_value(const std::string& frontend_text) {
  for (const standard_value& v : mode_values)
    if (frontend_text == v.standard) return from_default_language(v.driver, nullptr);
  return frontend_text;
}

void use_standard_values(descriptor_record* record) {
  if (record->d.constraint_type != SANE_CONSTRAINT_STRING_LIST || !record->string_list) return;
  std::vector<std::string> texts;
  for (auto** item = reinterpret_cast<char**>(record->string_list.get()); *item; ++item)
    texts.push_back(to_standard_value(*item));
  record->set_string_list(texts);
  record->bind();
}

bool is_area_corner(const std::string& option_name) {
  return option_name == SANE_NAME_SCAN_TL_X || option_name == SANE_NAME_SCAN_TL_Y ||
         option_name == SANE_NAME_SCAN_BR_X || option_name == SANE_NAME_SCAN_BR_Y;
}
