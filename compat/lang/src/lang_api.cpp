// The exported functions of the language library.
#include <atomic>
#include <string>

#include "catalogue_index.h"
#include "intern_pool.h"
#include "lang.h"
#include "language_descriptor.h"
#include "languages.h"
#include "notify_list.h"

namespace {

using kx::lang::catalogue_entry;
using kx::lang::catalogue_index;

// Process-wide and atomic, since one thread may switch the language while others look up texts;
// Chinese holds until the first switch.
std::atomic<int> current_cp{LANG_CP_CHINESE};

void set_flag(int* flag, int value) {
    if (flag) {
        *flag = value;
    }
}

// A null text is interned as the empty string, so the caller gets a valid pointer, flagged as not
// found.
const char* pass_through(const char* text, int* not_found) {
    set_flag(not_found, 1);
    return kx::lang::intern_pool::instance().intern(text ? text : "");
}

}  // namespace

extern "C" {

int lang_initialize(int) {
    catalogue_index::instance();
    kx::lang::supported_languages();
    return LANG_ERR_OK;
}

int lang_get_cur_code_page(void) {
    return current_cp.load();
}

int lang_set_code_page(int cp) {
    if (!kx::lang::is_supported(cp)) {
        return LANG_ERR_UNSUPPORTED_CP;
    }
    // The new value is stored before the listeners run, so they already read the new language. The
    // exchange returns the old value, so when two threads set the same new code page only one of
    // them notifies.
    if (current_cp.exchange(cp) != cp) {
        kx::lang::notify_list::instance().notify_all(cp);
    }
    return LANG_ERR_OK;
}

const LANGIDS* const* lang_get_supported_languages(void) {
    return kx::lang::supported_languages();
}

// An unknown id gives an empty string rather than null, and err may be null.
const char* lang_load_string(uint32_t id, int* err, int) {
    const catalogue_entry* e = catalogue_index::instance().by_id(id);
    set_flag(err, e ? LANG_ERR_OK : LANG_ERR_NOT_FOUND);
    return e ? kx::lang::text_in(*e, current_cp.load()) : "";
}

int lang_get_string_id(const char* text, int flag) {
    if (!text) {
        return -1;
    }
    const auto& index = catalogue_index::instance();
    const catalogue_entry* e = nullptr;
    // Flag 0 searches the current language first and then Chinese; any other flag searches Chinese
    // only, so an English text then gives -1.
    if (flag == 0) {
        e = index.by_text(text, current_cp.load());
    }
    if (!e) {
        e = index.by_text(text, LANG_CP_CHINESE);
    }
    return e ? e->id : -1;
}

const char* from_default_language(const char* text, int* not_found) {
    const catalogue_entry* e = text ? catalogue_index::instance().by_text(text, LANG_CP_CHINESE) : nullptr;
    if (!e) {
        return pass_through(text, not_found);
    }
    set_flag(not_found, 0);
    return kx::lang::text_in(*e, current_cp.load());
}

const char* to_default_language(const char* text, int* not_found) {
    if (!text) {
        return pass_through(text, not_found);
    }
    const auto& index = catalogue_index::instance();
    const catalogue_entry* e = index.by_text(text, current_cp.load());
    if (!e) {
        // The text may be in the default language already, such as 黑白 while English is in force.
        e = index.by_text(text, LANG_CP_CHINESE);
    }
    if (!e) {
        return pass_through(text, not_found);
    }
    set_flag(not_found, 0);
    return e->zh;
}

const char* language_option_descriptor(void) {
    // Never destroyed: callers may hold the text until the process ends.
    static const std::string* descriptor = new std::string(kx::lang::make_language_descriptor());
    return descriptor->c_str();
}

// A nonzero reg adds and zero removes. Removing can block until a call of the same function on
// another thread returns.
int register_language_changed_notify(lang_changed_notify notify, int reg, void*) {
    auto& list = kx::lang::notify_list::instance();
    return reg ? list.add(notify) : list.remove(notify);
}

}  // extern "C"
