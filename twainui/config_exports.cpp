// The configuration exports: a device's scheme file loaded and applied when
// it opens, the store handed out as text and a given text applied.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "KxBase.h"
#include "RyTwainUI.h"
#include "apply_scheme.h"
#include "config_store.h"
#include "gui_host.h"
#include "legacy_migration.h"
#include "sane_ex.h"
#include "scheme_paths.h"

#define TWAINUI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A file stem longer than this is cut: device names come from the device.
constexpr size_t stem_limit = 200;

char* copy_block(const std::string& text) {
  char* block = static_cast<char*>(std::malloc(text.size() + 1));
  if (block) std::memcpy(block, text.c_str(), text.size() + 1);
  return block;
}

bool file_exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void migrate_legacy(const std::string& folder) {
  const std::string legacy = folder + "scanner.schm";
  if (!file_exists(legacy)) return;
  gb::legacy_callbacks callbacks{
      [](const char* option, std::string& value, void* context) { gb::legacy_value_convert(option, value, context); },
      [](const char* title, void* context) { return gb::legacy_title_to_name(title, context); }, nullptr};
  gb::update_legacy_schemes(legacy.c_str(), callbacks);
}

unsigned read_product_id(SANE_Handle device, const sane_api_table* api) {
  SANE_Int product = 0;
  if (api && api->control_option_ex)
    api->control_option_ex(device, SANE_OPT_ID_PID, SANE_ACTION_GET_VALUE, &product, nullptr);
  return static_cast<unsigned>(product);
}

}  // namespace

TWAINUI_EXPORT char* apply_current_config(const char* device_name, SANE_Handle device, const sane_api_table* api) {
  // Starts the GUI for the dialogs to come; without a display it stays off.
  twainui::start_gui();
  gb::scanner_cfg* store = twainui::make_store();
  const std::string folder = twainui::config_folder();
  // Without a folder nothing is read or written: never relative to the
  // process's current folder.
  if (!folder.empty()) {
    KxBase_CreateDir(folder.c_str());
    migrate_legacy(folder);
    const std::string stem =
        twainui::fit_utf8(gb::scheme_file_stem(device_name ? device_name : "", read_product_id(device, api)),
                          stem_limit);
    store->load_file((folder + stem + ".cfg").c_str());
  }
  store->add_ref();
  twainui::replace_store(store);
  gb::ref_ptr<gb::scanner_cfg> held(store);
  gb::ref_ptr<gb::sane_config_schm> scheme(store->get_scheme(nullptr));
  apply_scheme_to_device(device, api, scheme.get());
  return copy_block(scheme ? scheme->get_scheme_name() : gb::scanner_cfg::default_scheme_name());
}

TWAINUI_EXPORT int apply_given_config(const char* text, SANE_Handle device, const sane_api_table* api) {
  gb::ref_ptr<gb::scanner_cfg> store(twainui::make_store());
  // A text that is no store is refused: its default scheme would reset
  // every setting of the device.
  if (store->load_mem(text ? text : "", true) != 0) return 1;
  gb::ref_ptr<gb::sane_config_schm> scheme(store->get_scheme(nullptr));
  apply_scheme_to_device(device, api, scheme.get());
  return 0;
}

TWAINUI_EXPORT char* get_config_content(const char*, int) {
  gb::ref_ptr<gb::scanner_cfg> store = twainui::current_store();
  return copy_block(store ? store->to_text(true) : std::string("{}"));
}

TWAINUI_EXPORT void twain_ui_free(void* block) { std::free(block); }
