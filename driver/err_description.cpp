// kx_scanner_err_description: the text of a driver or SANE status.
#include <cstdio>
#include <string>

#include "kx_scanner.h"
#include "lang.h"
#include "open_failure_text.h"
#include "status_texts.h"
#include "text_ids.h"

extern "C" const char* kx_scanner_err_description(int code) {
  // Texts built here live in one buffer per thread until its next call. A
  // plain buffer: a thread-local with a destructor registers it on first
  // use under the loader's lock, which an unload that waits for this
  // thread holds.
  static thread_local char built[512];
  int driver_code = code;
  if (code < 0x100) driver_code = sane_status_to_driver_code(code);

  if (driver_code == SCANNER_ERR_OPENED_BY_OTHER_PROCESS) {
    const std::string text = get_open_failure_text();
    if (!text.empty()) {
      snprintf(built, sizeof built, "%s", text.c_str());
      return built;
    }
  }
  if (const status_text* row = driver_code >= 0 ? find_status_text(driver_code) : nullptr) {
    if (driver_code == SCANNER_ERR_LANG_PAK_LOST) return row->name;
    return from_default_language(row->text, nullptr);
  }
  int err = 0;
  const char* unknown = lang_load_string(text_id::unknown_error, &err, 0);
  char number[16];
  snprintf(number, sizeof(number), ":0x%x", static_cast<unsigned>(code));
  snprintf(built, sizeof built, "%s%s", err ? "" : unknown, number);
  return built;
}
