// What a generated settings page asks of the settings window it sits in.
#pragma once

#include "platform/ref_holder.h"

namespace gb {
class sane_config_schm;
}
class dlg_base;

class settings_host {
 public:
  virtual ~settings_host() = default;
  // The scheme that records the user's changes, with a reference of the
  // caller's own; with create, one is made when the default scheme is
  // current. Empty when there is none.
  virtual ref_holder<gb::sane_config_schm> recording_scheme(bool create) = 0;
  // Rereads every option from the device once the page's handler is done.
  virtual void reload_later(int option) = 0;
  // The window that owns message boxes and the page's dialogs.
  virtual dlg_base& window() = 0;
};
