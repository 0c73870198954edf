// A small program the service tests run as a fresh process: the log and the
// per-user folders are set up when the library loads, from the program's name.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "KxBase.h"

namespace {

void printFolder(const char* label, int (*get)(char*, unsigned int)) {
  char buf[4096];
  const int rc = get(buf, sizeof buf);
  std::printf("%s %d %s\n", label, rc, rc == 0 ? buf : "");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "line" && argc == 4) {  // line <type> <text>
    std::printf("%d\n", KxBase_WriteInfo(static_cast<unsigned>(std::atoi(argv[2])), "%s", argv[3]));
  } else if (command == "long") {  // a 1500-character line
    std::printf("%d\n",
                KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "%s", std::string(1500, 'x').c_str()));
  } else if (command == "threads" && argc == 4) {  // threads <count> <lines each>
    const int count = std::atoi(argv[2]), lines = std::atoi(argv[3]);
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
      threads.emplace_back([t, lines] {
        for (int i = 0; i < lines; ++i)
          KxBase_WriteInfo(KXBASE_INFOTYPE_DEBUG, "p%d t%d n%d %s", static_cast<int>(getpid()), t,
                           i, "the quick brown fox jumps over the lazy dog");
      });
    for (auto& t : threads) t.join();
  } else if (command == "clear" && argc == 3) {  // clear <log folder>: the log viewer's road
    std::printf("%d", KxBase_DisableInfo());
    std::printf(" %d", KxBase_DisableInfo());
    std::system(("rm -rf '" + std::string(argv[2]) + "'").c_str());
    std::printf(" %d", KxBase_EnableInfo());
    std::printf(" %d", KxBase_EnableInfo());
    std::printf(" %d\n", KxBase_WriteInfo(KXBASE_INFOTYPE_WARNING, "after clear"));
  } else if (command == "folders") {
    printFolder("config", KxBase_GetConfigPath);
    printFolder("log", KxBase_GetLogFilePath);
    printFolder("name", KxBase_GetProcessName);
    char buf[4096];
    const int rc = KxBase_GetModuleName(nullptr, buf, sizeof buf);
    std::printf("module %d %s\n", rc, rc == 0 ? buf : "");
  } else {
    std::fprintf(stderr, "usage: svc_probe line|long|threads|clear|folders ...\n");
    return 2;
  }
  return 0;
}
