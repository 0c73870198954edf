// The one event callback of the process and its user value. A plain frontend
// fills it with sane_rysane_init_ex, the TWAIN driver object with its own
// event function; sane_rysane_exit clears it.
#pragma once

#include "sane_ex.h"

struct event_callback {
  sane_event_callback callback = nullptr;
  void* user = nullptr;
};

namespace callback_slot {
// Each takes callback_lock only for the copy.
void store(sane_event_callback callback, void* user);
void clear();
event_callback current();
bool registered();
}  // namespace callback_slot
