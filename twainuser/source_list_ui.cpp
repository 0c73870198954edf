// The settings interface library's list of TWAIN sources, bound by name on first use.
#include "source_list_ui.h"

#include <mutex>

#include "KxBase.h"

namespace kx::twainuser {
namespace {

using show_twain_srclist_ui_t = int (*)(const Twpp::TW_IDENTITY* list, int count, const char* default_product_name,
                                        void* parent, Twpp::TW_IDENTITY* out);

// The settings interface brings Qt with it: it is loaded only when a program
// shows the list, and then stays for the life of the process.
show_twain_srclist_ui_t bind_source_list() {
    static std::once_flag once;
    static show_twain_srclist_ui_t show = nullptr;
    static KxDll library = nullptr;
    std::call_once(once, [] {
        void* entry = nullptr;
        if (KxBase_CreateDll("libRyTwainUI.so", &library) == 0 &&
            KxBase_GetDllProcAddress(library, "show_twain_srclist_ui", &entry) == 0) {
            show = reinterpret_cast<show_twain_srclist_ui_t>(entry);
        } else {
            KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "the TWAIN source list of libRyTwainUI.so is not available");
        }
    });
    return show;
}

}  // namespace

void choose_from_source_list(const std::vector<Twpp::TW_IDENTITY>& sources, const std::string& remembered,
                             KxTwainWindow parent, Twpp::TW_IDENTITY& chosen) {
    chosen = Twpp::TW_IDENTITY{};
    if (const show_twain_srclist_ui_t show = bind_source_list()) {
        show(sources.data(), static_cast<int>(sources.size()), remembered.c_str(), parent, &chosen);
    }
}

}  // namespace kx::twainuser
