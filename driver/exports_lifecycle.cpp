// Starting and stopping the driver.
#include <strings.h>

#include <cstdlib>

#include <string>

#include "engine/option_texts.h"
#include "kx_scanner.h"
#include "lang.h"
#include "platform/driver_config.h"
#include "platform/driver_paths.h"
#include "platform/scanner_log.h"
#include "platform/scanner_logger.h"
#include "sane_info.h"
#include "scanner_manager.h"
#include "version.h"

namespace {

// The file-name suffix of the front end's module.
constexpr const char* module_suffix = ".so";

// The texts are reloaded before the manager is told, so that it finds the new ones. existing() may
// give null, in which case only the texts change.
void on_language_changed(int) {
  reload_value_texts();
  if (scanner_manager* manager = scanner_manager::existing()) manager->on_language_changed();
}

// A configured code page wins; the host's name, compared without regard to case, matters only when
// none is set. With neither, the language stays as it is.
void apply_code_page(const std::string& host_name) {
  std::string code_page = read_config_value("language", "code-page");
  if (code_page.empty() && strcasecmp(host_name.c_str(), "tolvik") == 0) {
    code_page = "20127";
    log_printf(LOG_LEVEL_DEBUG,
               "Change the default language to English while tolvik does not support Chinese!\n");
  }
  if (code_page.empty()) return;
  lang_set_code_page(std::atoi(code_page.c_str()));
  log_printf(LOG_LEVEL_DEBUG, "Found the language specified by user: %s, code-page after set = %d\n",
             code_page.c_str(), lang_get_cur_code_page());
}

}  // namespace

// The host's name is fetched first because decide_read_eof and apply_code_page both depend on it.
// The result is 0 in every case.
extern "C" int kx_scanner_initialize(kx_scanner_event_callback callback) {
  std::string host_folder, host_name;
  get_exe_path(&host_folder, &host_name);
  const sane_info sane = get_sane_info();
  const std::string sane_module =
      sane.name.empty() ? std::string() : get_module_path(sane.name + module_suffix);

  // Has to precede the log lines below, which report the modules gathered above.
  scanner_logger::instance().setup();
  log_printf(LOG_LEVEL_DEBUG, "Module device: [%u.%u.%u.%u] - %s\n", driver_version[0],
             driver_version[1], driver_version[2], driver_version[3],
             get_driver_module_path().c_str());
  log_printf(LOG_LEVEL_DEBUG, "Module  sane : [%s] - %s\n", sane.version.c_str(),
             sane_module.c_str());
  log_printf(LOG_LEVEL_DEBUG, "Module  exe  : %s/%s\n", host_folder.c_str(), host_name.c_str());

  scanner_manager::decide_read_eof(host_name);
  scanner_manager::instance(callback);

  // The call with 0 is the one kx_scanner_uninitialize makes, so a repeated initialize registers
  // from the same state as after an uninitialize. Both calls precede apply_code_page, which may
  // change the language.
  register_language_changed_notify(&on_language_changed, 0, nullptr);
  register_language_changed_notify(&on_language_changed, 1, nullptr);
  apply_code_page(host_name);
  return 0;
}

// Takes things down in reverse: first the callback that reaches for the manager, then the manager,
// and the logger last so that it is still up while the manager is destroyed.
extern "C" void kx_scanner_uninitialize(void) {
  register_language_changed_notify(&on_language_changed, 0, nullptr);
  scanner_manager::destroy();
  scanner_logger::instance().shutdown();
}
