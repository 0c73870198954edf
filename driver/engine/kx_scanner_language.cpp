// Language changes seen by a scanner's options: string sizes follow the
// longest value text, and the "language" option switches the language.
#include <lang.h>

#include <cstring>

#include "engine/kx_scanner_object.h"
#include "platform/scanner_log.h"

// Sizes only grow: after a switch to a language with shorter texts the larger size stays.
void kx_scanner::on_language_changed() {
  option_guard guard(option_lock_);
  if (!setting_jsn_.is_object()) return;
  // Starts at 1 because "global" stands first in the list and is no option.
  for (size_t i = 1; i < setting_names_.size(); ++i) {
    const std::string& name = setting_names_[i];
    if (!setting_jsn_.contains(name)) continue;
    nlohmann::json& option = setting_jsn_[name];
    if (option.at("type").get<std::string>() != "string" || !option.contains("range")) continue;
    const int size = option.value("size", 0);
    size_t longest = 0;
    for (const nlohmann::json& item : option["range"]) {
      // An integer item is a text id, looked up in the current language; a failed lookup counts as
      // length 0.
      if (item.is_number_integer()) {
        int err = 0;
        const char* text = lang_load_string(item.get<uint32_t>(), &err, 0);
        longest = std::max(longest, err || !text ? size_t{0} : strlen(text));
      } else if (item.is_string()) {
        longest = std::max(longest, item.get_ref<const std::string&>().size());
      }
    }
    // Gives a multiple of 8 with 8 to 15 bytes to spare: a longest text of 8 bytes gives 16, one
    // of 9 gives 24.
    const int fitted = static_cast<int>((longest + 15) / 8 * 8);
    if (fitted > size) {
      option["size"] = fitted;
      log_printf(LOG_LEVEL_DEBUG, "Change size of '%s' from %d to %d\n", name.c_str(), size, fitted);
    }
  }
}

int kx_scanner::setting_language(void* data, int* len) {
  const LANGIDS* const* langs = lang_get_supported_languages();
  if (!langs || !*langs) return SCANNER_ERR_DEVICE_NOT_SUPPORT;
  // The names in the language table are compared in their default-language form, so the caller's
  // text is brought into that form first.
  const std::string value = to_default_language(read_text_value("language", data, len).c_str(), nullptr);
  const int cur = lang_get_cur_code_page();
  for (const LANGIDS* const* l = langs; *l; ++l) {
    if (value != (*l)->name) continue;
    if (static_cast<int>((*l)->cp) == cur) return SCANNER_ERR_OK;
    if (setting_jsn_.is_object() && setting_jsn_.contains("language")) {
      // Stored before the option lock is let go below, while the document is still guarded.
      setting_jsn_["language"]["cur"] = (*l)->id;
    }
    {
      // The switch notifies every open scanner under the device-list lock,
      // which comes before the option lock.
      option_mutex::release_scope unlocked(option_lock_);
      lang_set_code_page(static_cast<int>((*l)->cp));
    }
    on_language_changed();
    return SCANNER_ERR_CONFIGURATION_CHANGED;
  }
  // No language has this name: the caller's buffer gets the name of the current one, and the error
  // is returned all the same.
  for (const LANGIDS* const* l = langs; *l; ++l) {
    if (static_cast<int>((*l)->cp) == cur) {
      write_text_value("language", data, len, from_default_language((*l)->name, nullptr));
      break;
    }
  }
  return SCANNER_ERR_INVALID_PARAMETER;
}
