// Takes a shared-memory key (argument: the key in hexadecimal), says whether
// it became the creator on stdout, then holds the key until it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/shared_memory.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto* token = new shared_memory(strtoull(argv[1], nullptr, 16), 1024);
  token->init();
  printf("%s\n", token->handle() < 0 ? "failed" : token->is_creator() ? "creator" : "held");
  fflush(stdout);
  for (;;) pause();
}
