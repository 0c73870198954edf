// Loads the settings interface library from this library's folder and binds its entry points by name.
#include "twain_ui_binding.h"

#include <dlfcn.h>

#include <string>

#include "module_identity.h"
#include "twain_log.h"

namespace {

twain_ui_binding binding;

template <class Fn>
void bind(void* module, const char* name, Fn& target) {
  target = reinterpret_cast<Fn>(dlsym(module, name));
}

}  // namespace

const twain_ui_binding& twain_ui() { return binding; }

void load_twain_ui() {
  unload_twain_ui();
  const std::string path = module_folder() + "libRyTwainUI.so";
  // Both libraries carry RUNPATH $ORIGIN, so the settings interface finds
  // its own dependencies beside it without a retry.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* why = module ? nullptr : dlerror();
  twain_log::line(1, "[TWAIN]Load: %s = %s\r\n", path.c_str(), why ? why : "0");
  if (!module) {
    twain_log::line(1, "Load '%s' failed: %s\r\n", path.c_str(), why ? why : "");
    return;
  }
  binding.module = module;
  bind(module, "choose_scanner", binding.choose_scanner);
  bind(module, "apply_current_config", binding.apply_current_config);
  bind(module, "show_setting_ui", binding.show_setting_ui);
  bind(module, "show_progress_ui", binding.show_progress_ui);
  bind(module, "show_messagebox_ui", binding.show_messagebox_ui);
  bind(module, "close_ui", binding.close_ui);
  bind(module, "twain_ui_free", binding.twain_ui_free);
  bind(module, "apply_given_config", binding.apply_given_config);
  bind(module, "get_config_content", binding.get_config_content);
}

void unload_twain_ui() {
  if (binding.close_ui) binding.close_ui(-1);
  void* module = binding.module;
  binding = twain_ui_binding{};
  if (module) dlclose(module);
}

void set_twain_ui_for_test(const twain_ui_binding& fake) { binding = fake; }
