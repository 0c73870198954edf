// A TWAIN application that leaves without closing: it takes the source
// through our manager to the state its first argument names (4 open,
// 5 enabled, 6 transfer ready with a scan under way, 7 in the middle of a
// transfer), prints "leaving", then either exits ("exit") or unloads the
// manager ("unload") and exits after that.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sanitizer_timing.h"
#include "twain_session.h"

using namespace ds_test;

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int state = atoi(argv[1]);
  const std::string ending = argv[2];
  prepare_environment("");
  kxsim::reset();
  // Sheets enough that the scan is still running when the application leaves.
  if (!kxsim::plug(fremo_device(long_stack(40), true))) return 3;
  auto* s = new session;  // never destroyed: the application does not close it
  if (!s->loaded() || s->open_manager() != TWRC_SUCCESS || s->open_source() != TWRC_SUCCESS) return 4;
  // State 5: the settings window on a display; without one, a scan whose
  // transfers were reset.
  const bool window = state == 5 && getenv("DISPLAY");
  if (state >= 5 && s->enable(window) != TWRC_SUCCESS) return 5;
  if (!window && state >= 5 && !s->events.wait_for(MSG_XFERREADY)) return 6;
  TW_PENDINGXFERS pending{};
  if (!window && state == 5 && s->call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending) != TWRC_SUCCESS) return 5;
  if (state == 7) {
    TW_HANDLE h = nullptr;
    if (s->call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h) != TWRC_XFERDONE) return 7;
  }
  printf("leaving\n");
  fflush(stdout);
  if (ending == "unload") {
    s->unload_manager();
    printf("unloaded\n");
    fflush(stdout);
  }
  exit(0);
}
