// The per-model override of the option description.
#include "engine/kx_scanner_object.h"
#include "engine/option_override_file.h"
#include "platform/driver_paths.h"
#include "platform/scanner_log.h"

int kx_scanner::load_settings_file(int model_number) {
  const std::string path = settings_file_path(get_driver_folder(), model_number);
  std::string text;
  const int answer = load_base64_file(path, text);
  log_printf(LOG_LEVEL_WARNING, "Apply '%s' setting: %d\n", path.c_str(), answer);
  // Callers see one error for every loader failure; the loader's own code survives only in the log
  // line above, which is written on success as well.
  if (answer != 0) return SCANNER_ERR_DATA_DAMAGED;
  return init_settings(text);
}
