// A small library of its own that uses liblang.so, as the driver and the SANE
// layer do; two copies are loaded into one test process.
#include <atomic>

#include "lang.h"

namespace {

std::atomic<int> notified{0};

void on_change(int) { ++notified; }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int client_code_page() { return lang_get_cur_code_page(); }
__attribute__((visibility("default"))) int client_set_code_page(int cp) { return lang_set_code_page(cp); }
__attribute__((visibility("default"))) const char* client_text(unsigned id) { return lang_load_string(id, nullptr, 0); }
__attribute__((visibility("default"))) int client_watch(int on) {
    return register_language_changed_notify(on_change, on, nullptr);
}
__attribute__((visibility("default"))) int client_notified() { return notified.load(); }
}
