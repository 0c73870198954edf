// kxsim-ctl SOCKET COMMAND...: sends one command line to the control socket
// of a process that runs the emulator (KX_SIM_CONTROL) and prints the answer.
// Exit code 0 when the answer starts with "ok".
#include <cstdio>
#include <string>

#include "sim.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kxsim-ctl SOCKET COMMAND...\n");
    return 2;
  }
  std::string line;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) line += ' ';
    line += argv[i];
  }
  std::string answer;
  if (!kxsim::control_request(argv[1], line, answer)) {
    std::fprintf(stderr, "kxsim-ctl: cannot reach %s\n", argv[1]);
    return 1;
  }
  std::printf("%s\n", answer.c_str());
  return answer.rfind("ok", 0) == 0 ? 0 : 1;
}
