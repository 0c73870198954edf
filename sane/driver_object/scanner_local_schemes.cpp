// The driver object's own scheme store: defaults recorded while the id map is
// built, and a scheme applied on top of the device's defaults.
#include "scanner_local_schemes.h"

#include <lang.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sane_config_schm.h"
#include "sane_manager.h"
#include "scanner.h"
#include "scanner_cfg.h"
#include "twain_log.h"

namespace {

constexpr size_t custom_tone_size = 1312;

// The language is the user's choice for the process (the driver's
// "debug.cfg"): the restore of the defaults must not take it away.
void keep_language(SANE_Handle handle, int chosen) {
  if (lang_get_cur_code_page() == chosen) return;
  const LANGIDS* const* langs = lang_get_supported_languages();
  for (; langs && *langs; ++langs) {
    if (static_cast<int>((*langs)->cp) != chosen) continue;
    // Room beyond any language option's size: the layer may read that much.
    std::vector<char> name(std::max<size_t>(256, strlen((*langs)->name) + 1), '\0');
    memcpy(name.data(), (*langs)->name, strlen((*langs)->name));
    sane_manager::instance()->control_option(handle, SANE_OPT_ID_LANGUAGE, SANE_ACTION_SET_VALUE, name.data(),
                                             nullptr);
    return;
  }
}

}  // namespace

void record_local_default(gb::scanner_cfg& store, SANE_Handle handle, int number, const SANE_Option_Descriptor& d) {
  if (d.type != SANE_TYPE_BOOL && d.type != SANE_TYPE_INT && d.type != SANE_TYPE_FIXED && d.type != SANE_TYPE_STRING)
    return;
  int size = 0;
  std::unique_ptr<void, decltype(&free)> block(
      sane_manager::instance()->get_default(handle, static_cast<uintptr_t>(number), &size, false, nullptr), &free);
  if (!block) return;
  if (d.type == SANE_TYPE_STRING) {
    const std::string text = to_default_language(static_cast<const char*>(block.get()), nullptr);
    if (text.empty()) return;
    store.record_default(number, d.name, d.title, d.type, text.data(), text.size());
  } else {
    store.record_default(number, d.name, d.title, d.type, block.get(), sizeof(SANE_Word));
  }
}

void scanner::apply_local_scheme(gb::sane_config_schm* scheme) {
  sane_manager* manager = sane_manager::instance();
  const int chosen = lang_get_cur_code_page();
  manager->io_control(handle_, IO_CTRL_CODE_RESTORE_SETTINGS, nullptr, nullptr);
  keep_language(handle_, chosen);
  if (!scheme) return;

  std::string name, bytes;
  for (bool found = scheme->first_config(name, bytes); found; found = scheme->next_config(name, bytes)) {
    const int number = scheme->option_number(name.c_str());
    if (number == -1) {
      std::string option = name;
      if (!gb::sane_config_schm::is_option_data(option)) continue;
      const int gamma = option_entry(52);
      if (gamma == -1 || scheme->option_number(option.c_str()) != gamma) continue;
      if (bytes.size() != custom_tone_size) {
        twain_log::line(1, "ERROR: custom gamma data length is %u, but we expect %u.\r\n",
                        static_cast<unsigned>(bytes.size()), static_cast<unsigned>(custom_tone_size));
        continue;
      }
      unsigned length = custom_tone_size;
      manager->io_control(handle_, IO_CTRL_CODE_SET_CUSTOM_GAMMA, &bytes[0], &length);
      continue;
    }
    const SANE_Option_Descriptor* d = descriptor_of(number);
    if (!d || d->size <= 0 || (d->name && strcmp(d->name, "language") == 0)) continue;
    // A zeroed buffer of the option's size: a short value is padded, a text
    // that does not fit with its zero is not applied.
    std::vector<char> buffer(static_cast<size_t>(d->size) + 4, '\0');
    if (d->type == SANE_TYPE_STRING) {
      const std::string text = from_default_language(bytes.c_str(), nullptr);
      if (text.size() >= static_cast<size_t>(d->size)) continue;
      memcpy(buffer.data(), text.data(), text.size());
    } else {
      memcpy(buffer.data(), bytes.data(), std::min(bytes.size(), static_cast<size_t>(d->size)));
    }
    manager->control_option(handle_, static_cast<uintptr_t>(number), SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
  }
}
