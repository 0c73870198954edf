// signal() as glibc has it, for outside programs run under the preloaded ThreadSanitizer runtime.
#include <signal.h>

// The runtime's own signal() installs the handler without SA_RESTART, unlike
// glibc's, whose handlers restart an interrupted read. An outside program
// such as scanimage, which takes Ctrl-C with signal() while it waits at its
// prompt, then sees its read fail and ends its batch where it would go on.
// Loaded ahead of the runtime, this one asks for glibc's flags through
// sigaction, which the runtime still watches.
extern "C" __attribute__((visibility("default"))) sighandler_t signal(int sig, sighandler_t handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, sig);
  action.sa_flags = SA_RESTART;
  struct sigaction old {};
  if (sigaction(sig, &action, &old) != 0) return SIG_ERR;
  return old.sa_handler;
}
