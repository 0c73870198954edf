// The process's maker of fallback windows.
#include "fallback_dialogs.h"

#include <atomic>

namespace {

std::atomic<fallback_dialogs*> maker{nullptr};

}  // namespace

fallback_dialogs* fallback_dialog_maker() { return maker.load(); }

void set_fallback_dialog_maker(fallback_dialogs* made) { maker.store(made); }
